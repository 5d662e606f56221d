#include "platform/gtk/GlibLog.h"

#include <glib.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace pwk::gtk {

namespace {

constexpr const char* kDomain = "Pellowick";

// As GLib's writer shows them: a control character but tab and line break as
// \uXXXX (outside text in a line cannot drive the terminal), a byte that is no
// UTF-8 as \xXX, every other character as it is.
void appendEscaped(std::string& out, const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    char escape[16];
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
      out += escape;
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    const bool control =
        (c < 0x20 && c != '\t' && c != '\n' && !(c == '\r' && next < end && *next == '\n')) || c == 0x7f ||
        (c >= 0x80 && c < 0xa0);
    if (control) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(p, next);
    }
    p = next;
  }
}

}  // namespace

void GlibLog::write(const std::string& line) {
  // The journal takes the message's bytes as they are.
  const GLogField fields[] = {{"GLIB_DOMAIN", kDomain, -1},
                              {"PRIORITY", "5", -1},
                              {"MESSAGE", line.c_str(), static_cast<gssize>(line.size())}};
  if (g_log_writer_is_journald(fileno(stderr)) &&
      g_log_writer_journald(G_LOG_LEVEL_MESSAGE, fields, G_N_ELEMENTS(fields), nullptr) ==
          G_LOG_WRITER_HANDLED)
    return;

  const gint64 now = g_get_real_time();
  const std::time_t seconds = static_cast<std::time_t>(now / G_USEC_PER_SEC);
  std::tm local{};
  localtime_r(&seconds, &local);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  char head[64];
  std::snprintf(head, sizeof head, "%s-Message: %s.%03d: ", kDomain, clock,
                static_cast<int>((now / 1000) % 1000));
  std::string out = head;
  appendEscaped(out, line);
  out += '\n';
  // One write for the whole line: lines from several threads do not mix.
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace pwk::gtk
