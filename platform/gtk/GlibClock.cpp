/*
 * Gives wall-clock time in seconds and formats a time as local date and time text. The pattern is
 * chosen by the LC_TIME locale.
 */
#include "platform/gtk/GlibClock.h"

#include <glib.h>

#include <clocale>
#include <cstring>

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

// Microseconds divided down, so fractions of a second are kept.
double GlibClock::now() { return static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC; }

std::string GlibClock::formatMediumDateTime(double secondsSinceEpoch) {
  // Fractions are cut off, and a time out of range gives empty text.
  GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(secondsSinceEpoch));
  if (!utc) return "";
  GDateTime* local = g_date_time_to_local(utc);
  g_date_time_unref(utc);
  if (!local) return "";
  const char* locale = std::setlocale(LC_TIME, nullptr);
  // Only the first two letters are checked, so zh_TW and ja_JP both match.
  bool cjk = locale && (std::strncmp(locale, "zh", 2) == 0 || std::strncmp(locale, "ja", 2) == 0);
  GCharPtr text(g_date_time_format(local, cjk ? "%Y年%-m月%-d日 %X" : "%b %-e, %Y %X"));
  g_date_time_unref(local);
  return text ? text.get() : "";
}

}  // namespace pwk::gtk
