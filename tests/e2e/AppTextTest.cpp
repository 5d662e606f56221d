// The texts the app draws itself (the bar's title, dialogs, the status text,
// the refresh band) on a desktop whose locale is not Chinese. Characters such
// as 骨, 直 and 门 are shared by Chinese and Japanese with different forms; the
// service's pages ask for the Simplified Chinese ones, and so must the app's
// own texts, or the bar would draw a page's title otherwise than the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/gtk/DialogAlerts.h"
#include "platform/gtk/PageRefreshControl.h"
#include "platform/gtk/UpdateDialog.h"
#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

// The glyphs of a laid-out text, in order.
std::vector<PangoGlyph> glyphsOf(PangoLayout* layout) {
  std::vector<PangoGlyph> glyphs;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) {
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) glyphs.push_back(run->glyphs->glyphs[i].glyph);
    }
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return glyphs;
}

// The glyphs of the same text laid out the same way, set in `language`.
std::vector<PangoGlyph> glyphsIn(PangoLayout* layout, const char* language) {
  gtk::GObjectPtr<PangoLayout> copy(pango_layout_copy(layout));
  PangoAttrList* given = pango_layout_get_attributes(layout);
  PangoAttrList* attributes = given ? pango_attr_list_copy(given) : pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_language_new(pango_language_from_string(language)));
  pango_layout_set_attributes(copy.get(), attributes);
  pango_attr_list_unref(attributes);
  return glyphsOf(copy.get());
}

bool hasHan(const std::string& text) {
  for (const gchar* c = text.c_str(); *c; c = g_utf8_next_char(c)) {
    if (g_unichar_get_script(g_utf8_get_char(c)) == G_UNICODE_SCRIPT_HAN) return true;
  }
  return false;
}

// Every label shown in a window of this process, those GTK makes inside its
// own dialogs included.
void collectLabels(GtkWidget* widget, std::vector<GtkLabel*>& labels) {
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_LABEL(widget)) labels.push_back(GTK_LABEL(widget));
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer found) {
        collectLabels(child, *static_cast<std::vector<GtkLabel*>*>(found));
      },
      &labels);
}

TEST(AppText, IsSetAsSimplifiedChineseWhateverTheLocale) {
  ScratchHome home;
  test::SoupTestServer server;
  server.serve("/home/",
               reply(200, page("骨直说门", "<a id='sms' href='pwkcallback://sendMessage?text=x'>sms</a>"),
                     "text/html; charset=utf-8"));
  server.serve("/update/update.json",
               reply(200,
                     "{\"version\":\"9.9\",\"minversion\":\"1.0\",\"url\":\"http://127.0.0.1:1/\","
                     "\"title\":\"骨直说门\",\"text\":\"门直骨说\"}",
                     "application/json"));
  AppRun app(home, AppRun::Options{server.origin(), "online", std::nullopt});
  ASSERT_TRUE(app.waitForDocument("/home/"));
  ASSERT_TRUE(waitFor([&] { return app.barTitle() == "骨直说门"; }));
  auto control = app.topWebView()->refreshControl();
  ASSERT_TRUE(waitFor([&] { return control->title().rfind("最后更新: ", 0) == 0; }));
  auto& alerts = app.session().platform().alerts();
  ASSERT_TRUE(waitFor([&] { return alerts.openUpdateDialogs().size() == 1; }));
  app.tap("#sms");
  ASSERT_TRUE(waitFor([&] { return alerts.openPlainAlerts().size() == 1; }));
  app.session().process().platform().statusOverlay->showStatusString("直门", 60);

  // Without a face that tells the two forms apart this test could not fail.
  PangoLayout* title = gtk_label_get_layout(app.window().bar().titleLabel());
  ASSERT_NE(glyphsIn(title, "ja"), glyphsIn(title, "zh-cn"))
      << "no font here tells Chinese and Japanese forms apart";

  std::set<std::string> seen;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    std::vector<GtkLabel*> labels;
    collectLabels(GTK_WIDGET(w->data), labels);
    for (GtkLabel* label : labels) {
      const std::string text = gtk_label_get_text(label);
      if (!hasHan(text)) continue;
      seen.insert(text);
      PangoLayout* layout = gtk_label_get_layout(label);
      EXPECT_EQ(glyphsOf(layout), glyphsIn(layout, "zh-cn")) << "「" << text << "」 is not set as Chinese";
    }
  }
  g_list_free(windows);
  // The walk met every kind of text the app draws.
  for (const char* text : {"骨直说门", "门直骨说", "立即升级", "下次再说", "友情提示", "知道啦", "直门"})
    EXPECT_TRUE(seen.count(text)) << "no label shows 「" << text << "」";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](const std::string& t) { return t.rfind("最后更新", 0) == 0; }));
}

}  // namespace
}  // namespace pwk::e2e
