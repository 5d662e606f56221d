// Going back from a pushed page without the pointer on the bar's back button:
// from the keyboard and with the pointer's back button, as a person at a
// desktop does. Keys and presses go through the X server to the app's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <tuple>

#include "platform/NavigationController.h"
#include "platform/gtk/ImageButton.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/e2e/X11Windows.h"
#include "web/PWKWebViewController.h"

// Last: its macros (None, Bool) would break the headers above.
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace pwk::e2e {
namespace {

constexpr unsigned kPointerBack = 8;
constexpr const char* kHtml = "text/html; charset=utf-8";

const std::string kHome =
    page("Home", "<a id='page2' href='/page2/'>page 2</a> <a id='walls' href='/walls/'>walls</a>");
const std::string kPage2 = page("第二页", "<p>page 2</p>");

std::string sitePage(const std::string& path) {
  std::ifstream in(std::string(PWK_SITE_DIR) + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

GtkStack* stackWithin(GtkWidget* widget) {
  if (GTK_IS_STACK(widget)) return GTK_STACK(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkStack* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = stackWithin(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// Clicks a button of the pointer at the middle of a widget.
bool clickMiddleOf(GtkWidget* widget, unsigned button) {
  return clickAt(widget, gtk_widget_get_allocated_width(widget) / 2,
                 gtk_widget_get_allocated_height(widget) / 2, button);
}

// Counts the back keys and back presses that reach a widget, as a screen
// under them sees them.
class BackSeen {
 public:
  explicit BackSeen(GtkWidget* widget) : widget_(GTK_WIDGET(g_object_ref(widget))) {
    g_signal_connect(widget, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(onButton), this);
  }
  ~BackSeen() { g_signal_handlers_disconnect_by_data(widget_.get(), this); }
  BackSeen(const BackSeen&) = delete;
  BackSeen& operator=(const BackSeen&) = delete;
  int keys = 0, presses = 0;

 private:
  static gboolean onKey(GtkWidget*, GdkEventKey* event, BackSeen* self) {
    if (event->keyval == GDK_KEY_Left && (event->state & GDK_MOD1_MASK)) ++self->keys;
    return FALSE;
  }
  static gboolean onButton(GtkWidget*, GdkEventButton* event, BackSeen* self) {
    if (event->type == GDK_BUTTON_PRESS && event->button == kPointerBack) ++self->presses;
    return FALSE;
  }
  gtk::GObjectPtr<GtkWidget> widget_;
};

class GoingBack : public testing::Test {
 public:
  void SetUp() override {
    server.serve("/home/", reply(200, kHome, kHtml));
    server.serve("/page2/", reply(200, kPage2, kHtml));
    const std::string walls = sitePage("/walls/index.html");
    ASSERT_FALSE(walls.empty());
    server.serve("/walls/", reply(200, walls, kHtml));
    app = std::make_unique<AppRun>(home, AppRun::Options{server.origin(), "online", std::nullopt});
    ASSERT_TRUE(app->waitForDocument("/home/"));
    rootEngine = app->topWebView()->engineView();
    stack = stackWithin(window());
    ASSERT_TRUE(stack);
    slideWatch = g_signal_connect(stack, "notify::transition-running", G_CALLBACK(onSliding), &slides);
  }
  void TearDown() override {
    if (slideWatch) g_signal_handler_disconnect(stack, slideWatch);
    app.reset();
  }

  GtkWidget* window() { return GTK_WIDGET(app->window().window()); }
  unsigned long xid() { return gdk_x11_window_get_xid(gtk_widget_get_window(window())); }
  GtkWidget* backButton() {
    auto button = std::dynamic_pointer_cast<gtk::ImageButton>(app->window().bar().leftView());
    return button ? button->widget() : nullptr;
  }
  std::shared_ptr<NavigationController> navigation() { return app->rootPage()->navigationController(); }
  WebKitWebView* topEngine() { return app->topWebView()->engineView(); }
  // Pages on the stack, views in the window's stack of pages included.
  std::size_t stackedViews() {
    GList* children = gtk_container_get_children(GTK_CONTAINER(stack));
    const std::size_t count = g_list_length(children);
    g_list_free(children);
    return count;
  }

  // Follows the root page's link to a page that is pushed, and waits until it
  // is seen alone, with the keyboard and its back button; counts slides from
  // then on.
  void push(const std::string& link, const std::string& path) {
    app->tap(link);
    ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
    ASSERT_TRUE(app->waitForDocument(path));
    ASSERT_TRUE(waitFor([&] { return seenAloneWithItsButton(); }));
    pushed = navigation()->topViewController();
    slides = 0;
  }
  bool seenAloneWithItsButton() {
    return app->window().pageCount() == 2 && backButton() && app->window().isBarShown() &&
           !app->window().isSliding() &&
           gtk_window_get_focus(app->window().window()) == GTK_WIDGET(topEngine());
  }

  // Puts the keyboard on the back button and shows where it is, as Tab does
  // in a window of widgets. (The engine keeps the keyboard when Tab passes
  // the page's last control, so Tab does not reach the bar from a page yet.)
  void focusTheBackButton() {
    gtk_widget_grab_focus(backButton());
    gtk_window_set_focus_visible(app->window().window(), TRUE);
    ASSERT_TRUE(gtk_widget_is_focus(backButton())) << "the back button does not take the keyboard";
  }

  // The end the bar's back button leaves: the root page seen again with the
  // keyboard and without a bar, after one slide; the pushed page let go, its
  // view off the window; the root page not asked for again.
  void expectBackOnTheRoot() {
    ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 1; })) << "the page did not go";
    EXPECT_TRUE(waitFor([&] { return pushed.expired(); })) << "the pushed page is let go";
    EXPECT_TRUE(waitFor([&] { return !app->window().isSliding() && stackedViews() == 1; }));
    EXPECT_EQ(slides, 1) << "it slid out";
    EXPECT_EQ(topEngine(), rootEngine);
    EXPECT_EQ(gtk_window_get_focus(app->window().window()), GTK_WIDGET(rootEngine));
    EXPECT_TRUE(waitFor([&] { return !app->window().isBarShown(); }));
    auto requests = server.requests();
    EXPECT_EQ(
        std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/home/"; }), 1);
  }

  static void onSliding(GtkStack* stack, GParamSpec*, int* slides) {
    if (gtk_stack_get_transition_running(stack)) ++*slides;
  }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<AppRun> app;
  WebKitWebView* rootEngine = nullptr;
  GtkStack* stack = nullptr;
  gulong slideWatch = 0;
  int slides = 0;
  std::weak_ptr<ViewController> pushed;
};

struct Way {
  const char* name;
  // Takes the way back on the pushed page; false when it could not be taken.
  void (*take)(GoingBack& t);
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class WaysBack : public GoingBack, public testing::WithParamInterface<Way> {
 public:
  static void clickTheBarsButton(GoingBack& t) { ASSERT_TRUE(clickMiddleOf(t.backButton(), 1)); }
  static void altLeft(GoingBack& t) { ASSERT_TRUE(pressKeysInWindow(t.xid(), {XK_Left}, {XK_Alt_L})); }
  static void pointerBack(GoingBack& t) {
    ASSERT_TRUE(clickMiddleOf(GTK_WIDGET(t.topEngine()), kPointerBack));
  }
  static void focusedThenReturn(GoingBack& t) {
    t.focusTheBackButton();
    ASSERT_TRUE(pressKeysInWindow(t.xid(), {XK_Return}));
  }
  static void focusedThenSpace(GoingBack& t) {
    t.focusTheBackButton();
    ASSERT_TRUE(pressKeysInWindow(t.xid(), {XK_space}));
  }
};

// Every way back ends where the bar's back button, clicked, ends.
TEST_P(WaysBack, EndOnTheRootPageAsTheBarsBackButtonDoes) {
  push("#page2", "/page2/");
  GetParam().take(*this);
  if (HasFatalFailure()) return;
  expectBackOnTheRoot();
}

INSTANTIATE_TEST_SUITE_P(Table, WaysBack,
                         testing::Values(Way{"BarButtonClicked", &WaysBack::clickTheBarsButton},
                                         Way{"AltLeft", &WaysBack::altLeft},
                                         Way{"PointerBackButton", &WaysBack::pointerBack},
                                         Way{"FocusedThenReturn", &WaysBack::focusedThenReturn},
                                         Way{"FocusedThenSpace", &WaysBack::focusedThenSpace}),
                         [](const auto& info) { return std::string(info.param.name); });

// The root page has nothing to go back to: the keys and presses reach it as
// any other, and it stays. Pushed, the same page goes back by them.
TEST_F(GoingBack, AtTheRootTheWaysBackReachThePageAndLeaveIt) {
  {
    BackSeen seen(GTK_WIDGET(rootEngine));
    ASSERT_TRUE(pressKeysInWindow(xid(), {XK_Left}, {XK_Alt_L}));
    ASSERT_TRUE(waitFor([&] { return seen.keys == 1; })) << "Alt+Left reached the page";
    ASSERT_TRUE(clickMiddleOf(GTK_WIDGET(rootEngine), kPointerBack));
    ASSERT_TRUE(waitFor([&] { return seen.presses == 1; })) << "the back button's press reached the page";
  }
  EXPECT_EQ(app->window().pageCount(), 1u);
  EXPECT_EQ(slides, 0);
  EXPECT_EQ(topEngine(), rootEngine);

  push("#page2", "/page2/");
  ASSERT_TRUE(pressKeysInWindow(xid(), {XK_Left}, {XK_Alt_L}));
  expectBackOnTheRoot();
}

struct WallOverPage {
  const char* kind;
  const char* key;
  const char* loadedLine;  // shown only after a load, answered with this log line
};

void PrintTo(const WallOverPage& w, std::ostream* os) { *os << w.kind; }

using WallAndWay = std::tuple<WallOverPage, bool>;  // the wall, and Alt+Left (else the pointer's back button)

class WallOverAPushedPage : public GoingBack, public testing::WithParamInterface<WallAndWay> {};

// A wall over the pushed page has the keys and presses: the back ways reach
// the wall as they did, never pop the page from under it, and the wall stays.
// Closed as Escape closes it, the page is seen alone again and goes back by
// the same way.
TEST_P(WallOverAPushedPage, TheWaysBackGoToTheWallAndThePageStays) {
  const auto& [wall, altLeft] = GetParam();
  push("#walls", "/walls/");
  auto logged = [&](const std::string& line) {
    auto log = app->log();
    std::lock_guard lock(log->mutex);
    return std::count(log->lines.begin(), log->lines.end(), line);
  };
  if (wall.loadedLine) {
    app->tap(std::string("#load-") + wall.key);
    ASSERT_TRUE(waitFor([&] { return logged(wall.loadedLine) > 0; })) << "the load is answered";
  }
  app->tap(std::string("#show-") + wall.key);
  WebKitWebView* shown = nullptr;
  ASSERT_TRUE(waitFor([&] {
    auto standIns = shownStandIns(window());
    shown = standIns.size() == 1 ? standIns[0] : nullptr;
    return shown && !app->window().isSliding() &&
           gtk_window_get_focus(app->window().window()) == GTK_WIDGET(shown);
  })) << "the wall appears with the keyboard";
  const std::size_t pages = app->window().pageCount();
  slides = 0;
  {
    BackSeen seen(GTK_WIDGET(shown));
    if (altLeft) {
      ASSERT_TRUE(pressKeysInWindow(xid(), {XK_Left}, {XK_Alt_L}));
      ASSERT_TRUE(waitFor([&] { return seen.keys == 1; })) << "Alt+Left reached the wall";
    } else {
      ASSERT_TRUE(clickMiddleOf(GTK_WIDGET(shown), kPointerBack));
      ASSERT_TRUE(waitFor([&] { return seen.presses == 1; })) << "the press reached the wall";
    }
  }
  EXPECT_EQ(shownStandIns(window()), std::vector<WebKitWebView*>{shown}) << "the wall stays";
  EXPECT_EQ(app->window().pageCount(), pages);
  EXPECT_FALSE(pushed.expired()) << "the page stays";
  EXPECT_EQ(navigation()->viewControllers().size(), pages);
  EXPECT_EQ(slides, 0);

  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); })) << "Escape closed the wall";
  ASSERT_TRUE(waitFor([&] { return seenAloneWithItsButton(); }));
  slides = 0;
  if (altLeft) {
    ASSERT_TRUE(pressKeysInWindow(xid(), {XK_Left}, {XK_Alt_L}));
  } else {
    ASSERT_TRUE(clickMiddleOf(GTK_WIDGET(topEngine()), kPointerBack));
  }
  expectBackOnTheRoot();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WallOverAPushedPage,
    testing::Combine(testing::Values(WallOverPage{"PresentedByTheClient_Domob", "duomob", nullptr},
                                     WallOverPage{"PushedHostScreen_Waps", "waps", nullptr},
                                     // Laid on the page's view, under a bar that shows the back button.
                                     WallOverPage{"OnThePagesView_PunchBox", "cocounion",
                                                  "pb successfully!"}),
                     testing::Values(true, false)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).kind) +
             (std::get<1>(info.param) ? "_AltLeft" : "_PointerBack");
    });

// The share of a loop of pixels, `offset` pixels outside a rectangle, that
// differs from the same pixel of another picture by a contrast of at least 3
// to 1, as a focus ring must stand out against what lies round it.
double contrastingShareAround(GdkPixbuf* shot, GdkPixbuf* before, const GdkRectangle& r, int offset) {
  int contrasting = 0, total = 0;
  forEachAround(shot, r, offset, [&](int x, int y) {
    const double a = luminanceAt(shot, x, y), b = luminanceAt(before, x, y);
    ++total;
    contrasting += (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 3;
  });
  return total ? static_cast<double>(contrasting) / total : 0;
}

// The back button with the keyboard on it wears a ring that stands out
// against the bar round it.
TEST_F(GoingBack, TheBackButtonWithTheKeyboardIsRinged) {
  push("#page2", "/page2/");
  GtkWidget* bar = app->window().bar().widget();
  auto before = pictureOf(bar);
  ASSERT_TRUE(before);
  focusTheBackButton();
  if (HasFatalFailure()) return;
  GtkWidget* button = backButton();
  GdkRectangle r;
  gtk_widget_get_allocation(button, &r);
  gtk_widget_translate_coordinates(button, bar, 0, 0, &r.x, &r.y);
  // GTK rings the focused button of the window that has the keyboard. Tests
  // side by side share the display and give their own windows the keyboard:
  // this one gets it back, which moves no focus inside it.
  double best = 0;
  const bool ringed = waitFor([&] {
    if (!gtk_window_is_active(app->window().window())) pressKeysInWindow(xid(), {});
    auto shot = pictureOf(bar);
    for (int offset = 1; shot && offset <= 4; ++offset)
      best = std::max(best, contrastingShareAround(shot.get(), before.get(), r, offset));
    // Rounded corners leave a few pixels of the loop out.
    return best >= 0.8;
  });
  EXPECT_TRUE(ringed) << "at most " << best << " of a loop round the button stands out";
}

}  // namespace
}  // namespace pwk::e2e
