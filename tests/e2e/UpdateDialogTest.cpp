// The update dialog as a person at a desktop meets it: from the keyboard, and
// over a window of any size. Keys go through the X server to the dialog's
// window, as a window manager hands a newly mapped dialog the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gtk/UpdateDialog.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/e2e/X11Windows.h"
#include "tests/support/TestPlatform.h"

// Last: its macros (None, Bool) would break the headers above.
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace pwk::e2e {
namespace {

constexpr const char* kUpgradeURL = "http://127.0.0.1:1/download/";

unsigned long xidOf(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  return gdkWindow ? gdk_x11_window_get_xid(gdkWindow) : 0;
}

// The share of a loop of pixels, `offset` pixels outside a rectangle of the
// picture, that stands out against the white panel as a focus ring must: a
// contrast of at least 3 to 1 with white.
double darkShareAround(GdkPixbuf* shot, const GdkRectangle& r, int offset) {
  int dark = 0, total = 0;
  forEachAround(shot, r, offset, [&](int x, int y) {
    ++total;
    dark += (1.05 / (luminanceAt(shot, x, y) + 0.05)) >= 3;
  });
  return total ? static_cast<double>(dark) / total : 0;
}

class UpdateDialogOnScreen : public testing::Test {
 protected:
  // Starts the app against a manifest that offers a newer version, forced or
  // not, and waits until the dialog is on the screen.
  void showDialog(bool forced, const std::string& text = "快来升级") {
    server.serve("/home/", reply(200, page("Home"), "text/html; charset=utf-8"));
    server.serve("/update/update.json", reply(200,
                                              std::string("{\"version\":\"9.9\",\"minversion\":\"") +
                                                  (forced ? "9.0" : "1.0") + "\",\"url\":\"" + kUpgradeURL +
                                                  "\",\"title\":\"新版本\",\"text\":\"" + text + "\"}",
                                              "application/json"));
    app.emplace(home, AppRun::Options{server.origin(), "online", std::nullopt});
    // The decision takes the opener when the manifest arrives, on a later
    // turn of the main loop than this.
    app->session().process().platform().urlOpener = opener;
    auto& alerts = app->session().platform().alerts();
    // Shown by the X server, not only as GTK has asked: keys reach only a
    // window that is on the screen.
    ASSERT_TRUE(waitFor([&] {
      return alerts.openUpdateDialogs().size() == 1 &&
             screenRectOf(xidOf(alerts.openUpdateDialogs().front()->window()));
    }));
    dialog = alerts.openUpdateDialogs().front();
  }

  // Waits until the dialog has ended and its completion has run: true when
  // it ended as its cancel button ends it, false when as its accept button.
  std::optional<bool> waitForEnd() {
    auto& alerts = app->session().platform().alerts();
    auto& lines = app->log()->lines;
    auto declines = [&] { return std::count(lines.begin(), lines.end(), "用户取消升级"); };
    if (!waitFor(
            [&] { return alerts.openUpdateDialogs().empty() && (declines() + opener->opened.size()) > 0; }))
      return std::nullopt;
    EXPECT_EQ(declines() + opener->opened.size(), 1u);
    return declines() == 1;
  }

  // Whether the dialog, drawn as GTK draws it on the screen, shows a ring round
  // the button and nothing dark near the other one.
  bool ringedAlone(GtkButton* ringed, GtkButton* other) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(dialog->window()));
    auto shot = pictureOf(content);
    if (!shot) return false;
    auto rectOf = [&](GtkButton* button) {
      GdkRectangle r;
      gtk_widget_get_allocation(GTK_WIDGET(button), &r);
      gtk_widget_translate_coordinates(GTK_WIDGET(button), content, 0, 0, &r.x, &r.y);
      return r;
    };
    bool ring = false, elsewhere = false;
    for (int offset = 1; offset <= 4; ++offset) {
      // Rounded corners leave a few pixels of the loop out.
      ring = ring || darkShareAround(shot.get(), rectOf(ringed), offset) >= 0.8;
      elsewhere = elsewhere || darkShareAround(shot.get(), rectOf(other), offset) > 0;
    }
    return ring && !elsewhere;
  }

  ScratchHome home;
  test::SoupTestServer server;
  // In place of a browser.
  std::shared_ptr<test::TestURLOpener> opener = std::make_shared<test::TestURLOpener>();
  std::optional<AppRun> app;
  std::shared_ptr<gtk::UpdateDialog> dialog;
};

struct KeysCase {
  const char* name;
  bool forced;
  std::vector<unsigned long> keys;
  bool cancelled;
};

class UpdateDialogKeys : public UpdateDialogOnScreen, public testing::WithParamInterface<KeysCase> {};

// The keyboard starts on the accept button, the button the dialog prefers;
// Escape is the cancel button's key. The forced dialog, whose only way out is
// accepting, takes no Escape.
TEST_P(UpdateDialogKeys, EndTheDialogAsItsButtonsDo) {
  const auto& c = GetParam();
  showDialog(c.forced);
  ASSERT_TRUE(pressKeysInWindow(xidOf(dialog->window()), c.keys));
  auto cancelled = waitForEnd();
  ASSERT_TRUE(cancelled.has_value()) << "the keys did not end the dialog";
  EXPECT_EQ(*cancelled, c.cancelled);
  if (!c.cancelled) {
    EXPECT_EQ(opener->opened, std::vector<std::string>{kUpgradeURL});
  }
}

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, UpdateDialogKeys,
                         testing::Values(KeysCase{"OptionalReturn", false, {XK_Return}, false},
                                         KeysCase{"OptionalEscape", false, {XK_Escape}, true},
                                         KeysCase{"OptionalTabReturn", false, {XK_Tab, XK_Return}, true},
                                         // Escape first: had it ended the dialog, that would be a decline.
                                         KeysCase{
                                             "ForcedEscapeThenReturn", true, {XK_Escape, XK_Return}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ring marks the button that Return presses, before any key has been
// pressed, and stands out against the panel whatever the button's colour.
TEST_F(UpdateDialogOnScreen, TheFocusedButtonIsRingedFromTheStart) {
  showDialog(false);
  EXPECT_EQ(gtk_window_get_focus(dialog->window()), GTK_WIDGET(dialog->otherButton()));
  // GTK rings the focused button of the window that has the keyboard. Tests
  // side by side share the display and give their own windows the keyboard:
  // the dialog gets it back, as a window manager gives it to a window clicked
  // on, which moves no focus inside it.
  auto ringed = [&](GtkButton* button, GtkButton* other) {
    return waitFor([&] {
      if (!gtk_window_is_active(dialog->window())) pressKeysInWindow(xidOf(dialog->window()), {});
      return ringedAlone(button, other);
    });
  };
  EXPECT_TRUE(ringed(dialog->otherButton(), dialog->cancelButton()));
  ASSERT_TRUE(pressKeysInWindow(xidOf(dialog->window()), {XK_Tab}));
  EXPECT_TRUE(ringed(dialog->cancelButton(), dialog->otherButton()));
}

// The dialog is over the middle of the app's window, whatever the window's
// size: at the size the dialog is made for when there is room, and inside the
// window when there is not, its message then scrolling.
TEST_F(UpdateDialogOnScreen, StaysCentredOverTheWindowAndInsideIt) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "新版本修好了若干问题，";
  showDialog(false, text);
  GtkWindow* main = app->window().window();
  struct Size {
    int width, height;
  };
  for (Size size : {Size{200, 300}, Size{1600, 1000}, Size{375, 711}}) {
    gtk_window_resize(main, size.width, size.height);
    std::optional<ScreenRect> w, d;
    const bool placed = waitFor([&] {
      w = screenRectOf(xidOf(main));
      d = screenRectOf(xidOf(dialog->window()));
      if (!w || !d || w->width != size.width || w->height != size.height) return false;
      const bool inside = d->x >= w->x && d->y >= w->y && d->x + d->width <= w->x + w->width &&
                          d->y + d->height <= w->y + w->height;
      const bool centred = std::abs(2 * d->x + d->width - 2 * w->x - w->width) <= 2 &&
                           std::abs(2 * d->y + d->height - 2 * w->y - w->height) <= 2;
      return inside && centred && (d->width == 270 || size.width < 270);
    });
    EXPECT_TRUE(placed) << size.width << "x" << size.height << ": window at " << (w ? w->x : -1) << ","
                        << (w ? w->y : -1) << " " << (w ? w->width : -1) << "x" << (w ? w->height : -1)
                        << ", dialog at " << (d ? d->x : -1) << "," << (d ? d->y : -1) << " "
                        << (d ? d->width : -1) << "x" << (d ? d->height : -1);
  }
}

}  // namespace
}  // namespace pwk::e2e
