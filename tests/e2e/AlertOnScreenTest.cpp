// Plain alerts as a person sees them over the app's window, shown for what
// another app hands in: WeChat's return URLs, through the app's one way in
// for URLs. Whatever the text, the alert and its button stay inside the
// window, and the keyboard still closes it.
#include <gtest/gtest.h>

#include "config/Config.h"
#include "platform/gtk/DialogAlerts.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/e2e/X11Windows.h"

// Last: its macros (None, Bool) would break the headers above.
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace pwk::e2e {
namespace {

unsigned long xidOf(GtkWidget* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  return gdkWindow ? gdk_x11_window_get_xid(gdkWindow) : 0;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string describe(const std::optional<ScreenRect>& r) {
  if (!r) return "not on screen";
  return std::to_string(r->width) + "x" + std::to_string(r->height) + " at " + std::to_string(r->x) + "," +
         std::to_string(r->y);
}

class AlertOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, page("Home"), "text/html; charset=utf-8"));
    app.emplace(home, AppRun::Options{server.origin(), "online", std::nullopt});
    ASSERT_TRUE(app->waitForDocument("/home/"));
  }

  // Hands the app WeChat's return URL `request?<query>` and waits until its
  // alert is on the screen, as the X server shows it.
  GtkWidget* showAlertFor(const std::string& query) {
    app->session().openURL(config::weixinAppId() + "://request?" + query);
    auto& alerts = app->session().platform().alerts();
    if (!waitFor([&] {
          return alerts.openPlainAlerts().size() == 1 && screenRectOf(xidOf(alerts.openPlainAlerts().front()));
        }))
      return nullptr;
    return alerts.openPlainAlerts().front();
  }

  GtkWidget* mainWindow() { return GTK_WIDGET(app->window().window()); }

  ScratchHome home;
  test::SoupTestServer server;
  std::optional<AppRun> app;
};

struct LongTextCase {
  const char* name;
  std::string query;  // of WeChat's showcontent request, 120 KB each
};

void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.name; }

class AlertWithLongText : public AlertOnScreen, public testing::WithParamInterface<LongTextCase> {};

// At the window's size, and again at a smaller one while the alert is open.
TEST_P(AlertWithLongText, StaysInsideTheWindowWithItsButtonShown) {
  GtkWidget* alert = showAlertFor(GetParam().query);
  ASSERT_TRUE(alert) << "no alert on the screen";
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(button);
  GtkWidget* text = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(alert));
  // Inside the alert's own window (sideways only, or both ways), with some
  // size, and drawn.
  auto within = [&](GtkWidget* widget, const ScreenRect& d, bool sidewaysOnly) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = -1, y = -1;
    gtk_widget_translate_coordinates(widget, alert, 0, 0, &x, &y);
    return gtk_widget_is_drawable(widget) && a.width > 0 && a.height > 0 && x >= 0 &&
           x + a.width <= d.width && (sidewaysOnly || (y >= 0 && y + a.height <= d.height));
  };

  for (auto size : {std::pair{0, 0}, std::pair{300, 420}}) {
    if (size.first) gtk_window_resize(GTK_WINDOW(mainWindow()), size.first, size.second);
    std::optional<ScreenRect> w, d;
    const bool placed = waitFor([&] {
      w = screenRectOf(xidOf(mainWindow()));
      d = screenRectOf(xidOf(alert));
      return w && d && (!size.first || (w->width == size.first && w->height == size.second)) &&
             d->x >= w->x && d->y >= w->y && d->x + d->width <= w->x + w->width &&
             d->y + d->height <= w->y + w->height && within(button, *d, false) && within(text, *d, true);
    });
    EXPECT_TRUE(placed) << "window " << describe(w) << ", alert " << describe(d)
                        << (d && within(button, *d, false) ? "" : ", its button not inside it")
                        << (d && within(text, *d, true) ? "" : ", its text wider than it");
  }
  // What does not fit scrolls.
  GtkWidget* scroll = gtk_widget_get_ancestor(text, GTK_TYPE_SCROLLED_WINDOW);
  ASSERT_TRUE(scroll) << "the text does not scroll";
  GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll));
  EXPECT_GT(gtk_adjustment_get_upper(v), gtk_adjustment_get_page_size(v));

  // The keyboard closes it as before.
  ASSERT_TRUE(pressKeysInWindow(xidOf(alert), {XK_Return}));
  EXPECT_TRUE(waitFor([&] { return app->session().platform().alerts().openPlainAlerts().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlertWithLongText,
    testing::Values(LongTextCase{"ALongTitle", "kind=showcontent&title=" + repeated("title%20", 20000)},
                    LongTextCase{"ALongUnbrokenWord", "kind=showcontent&title=" + std::string(120000, 'W')},
                    LongTextCase{"ManyShortLines",
                                 "kind=showcontent&description=" + repeated("line%0A", 24000)}),
    [](const auto& info) { return std::string(info.param.name); });

// A short alert keeps the size a plain message dialog of the same texts has.
TEST_F(AlertOnScreen, AShortAlertKeepsTheSizeOfAPlainMessageDialog) {
  GtkWidget* alert = showAlertFor("kind=launch");
  ASSERT_TRUE(alert) << "no alert on the screen";
  GtkWidget* plain = gtk_message_dialog_new(GTK_WINDOW(mainWindow()), GTK_DIALOG_DESTROY_WITH_PARENT,
                                            GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", "从微信启动");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(plain), "%s", "这是从微信启动的消息");
  gtk_dialog_add_button(GTK_DIALOG(plain), "OK", GTK_RESPONSE_CANCEL);
  gtk_window_present(GTK_WINDOW(plain));
  std::optional<ScreenRect> a, p;
  const bool same = waitFor([&] {
    a = screenRectOf(xidOf(alert));
    p = screenRectOf(xidOf(plain));
    return a && p && a->width == p->width && a->height == p->height;
  });
  EXPECT_TRUE(same) << "alert " << describe(a) << ", plain message dialog " << describe(p);
  gtk_widget_destroy(plain);
}

}  // namespace
}  // namespace pwk::e2e
