#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/AppSession.h"
#include "platform/gtk/DesktopWebView.h"
#include "platform/gtk/GObjectPtr.h"
#include "tests/desktop/SoupTestServer.h"

// What the end-to-end tests share: a scratch home for each app run, the app run
// in this process on the real desktop platform, and ways to act on its pages the
// way a user would.
namespace pwk {
class PWKWebViewController;
}

namespace pwk::e2e {

using test::Reply;
using test::reply;

// Generous: machines are shared and the web process starts cold.
inline constexpr double kDeadline = 45;

// Iterates the main loop until done() holds or the deadline passes.
bool waitFor(const std::function<bool()>& done, double seconds = kDeadline);

// A fresh $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_CACHE_HOME, removed at the end.
class ScratchHome {
 public:
  ScratchHome();
  ~ScratchHome();
  // Points the XDG variables at this home for whatever starts next.
  void use() const;
  const std::string& root() const { return root_; }
  std::string dataHome() const { return root_ + "/data"; }
  std::vector<std::string> environment() const;

 private:
  std::string root_;
};

// An environment setting for as long as it lives (nullptr: unset); what was
// there before comes back after.
class ScopedSetting {
 public:
  ScopedSetting(std::string name, const char* value);
  ~ScopedSetting();
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

// How long a page load may go without committing, shortened for a test.
inline constexpr const char* kLoadDeadlineSetting = "PWK_PAGE_LOAD_TIMEOUT";

// This process's environment with `settings` ("NAME=value") over it, later
// ones replacing earlier ones of the same name; for g_strfreev.
gchar** environmentWith(const std::vector<std::string>& settings);

// The settings of an app started as a process of its own: its home and the
// service it talks to, with the network reported up.
std::vector<std::string> appEnvironment(const ScratchHome& home, const std::string& origin);

// A copy of the app's bundle that a test may change.
std::string copyOfBundle(const std::string& into);
// The build tree's bundle folder.
std::string buildBundle();

// Runs JavaScript in a web view and waits for its text result.
std::string evaluate(gtk::DesktopWebView& view, const std::string& script);
// Clicks the element a CSS selector finds, by the page's own script:
// WebKit reports that as a clicked link, as it does a pointer tap.
void clickElement(gtk::DesktopWebView& view, const std::string& selector);

// The app launched in this process on the desktop platform.
class AppRun {
 public:
  struct Options {
    std::string origin;                 // PWK_SERVICE_ORIGIN
    std::string network = "online";     // PWK_TEST_NETWORK
    std::optional<std::string> bundle;  // PWK_BUNDLE_DIR
  };
  AppRun(const ScratchHome& home, Options options);
  ~AppRun();

  gtk::AppSession& session() { return *session_; }
  gtk::StackWindow& window() { return session_->platform().window(); }
  // The web view of the page on top of the stack.
  std::shared_ptr<gtk::DesktopWebView> topWebView();
  // The page controller at the bottom of the main navigation.
  std::shared_ptr<PWKWebViewController> rootPage();
  std::string barTitle() { return window().bar().title(); }
  // Every title the bar has shown, in order.
  const std::vector<std::string>& titles() const { return titles_; }
  // Lines the app wrote to its log.
  std::shared_ptr<test::RecordingLog> log() const { return log_; }

  // Waits until the top page's document holds `text` in its URL.
  bool waitForDocument(const std::string& urlPart);
  // Clicks an element of the top page. With no page on top (a test that went
  // wrong before), both fail the test and act on nothing.
  void tap(const std::string& selector);
  std::string js(const std::string& script);

 private:
  static void onTitle(GObject*, GParamSpec*, gpointer);
  std::unique_ptr<gtk::AppSession> session_;
  std::shared_ptr<test::RecordingLog> log_ = std::make_shared<test::RecordingLog>();
  std::vector<std::string> titles_;
};

// The built pellowick (or any program) run as a process of its own, the way a
// user starts it.
class SpawnedApp {
 public:
  // argv[0] is the program; settings ("NAME=value") go over this process's
  // environment, later ones replacing earlier ones of the same name. With
  // pipeOutput its standard output can be read with readLine(); with an
  // errorFile its standard error (its log) goes there.
  SpawnedApp(std::vector<std::string> argv, const std::vector<std::string>& settings, bool pipeOutput = false,
             const std::string& errorFile = "");
  // Stops it when it still runs.
  ~SpawnedApp();
  SpawnedApp(const SpawnedApp&) = delete;
  SpawnedApp& operator=(const SpawnedApp&) = delete;

  bool started() const { return pid_ != 0; }
  GPid pid() const { return pid_; }
  bool running() const { return started() && !status_; }
  // The next line of its standard output, without the line break; "" at its end.
  std::string readLine();
  // Runs the main loop until it has exited; its wait status, absent when it
  // still runs at the deadline.
  std::optional<int> waitForExit(double seconds = kDeadline);
  // Asks it to end (SIGTERM) and waits for that.
  void stop();

 private:
  static void onExit(GPid, gint status, gpointer self);
  GPid pid_ = 0;
  guint watch_ = 0;
  std::optional<int> status_;
  FILE* output_ = nullptr;
};
// Sends a key press and its release to a widget, as the keyboard would.
void pressKey(GtkWidget* widget, guint keyval);
// Runs JavaScript in an engine view and waits for its text result ("" when
// the result is no text).
std::string evaluateIn(WebKitWebView* view, const std::string& script);
// Every engine view drawn under root, whatever it shows, in drawing order.
std::vector<WebKitWebView*> drawnEngines(GtkWidget* root);
// The engine views on screen under root that show a stand-in screen's page,
// loaded whole, in drawing order (the top-most last).
std::vector<WebKitWebView*> shownStandIns(GtkWidget* root);

// The centre of the element a CSS selector finds in an engine view, in the
// view's own coordinates; nothing when there is no such element.
std::optional<std::pair<int, int>> elementCentre(WebKitWebView* view, const std::string& selector);
// Clicks a button of the pointer (the first unless told) at a point of a
// widget (in its own coordinates) as a person does: a real click through the
// X server, which delivers it to whatever is drawn there. False, and no
// click, when the point lies outside the widget's window.
bool clickAt(GtkWidget* widget, int x, int y, unsigned button = 1);

// What the app asks of WebKit's views (loads, reloads, scripts), in the order
// WebKit gets it, from making until going: an order of events, where the
// times at which each view's web process began something are not comparable.
struct EngineCall {
  WebKitWebView* view;
  std::string what;          // "load", "reload" or "script " and the script
  bool wantsResult = false;  // a script whose result the engine sends back
};
class EngineCalls {
 public:
  EngineCalls();
  ~EngineCalls();
  EngineCalls(const EngineCalls&) = delete;
  EngineCalls& operator=(const EngineCalls&) = delete;
  std::vector<EngineCall> calls;
};

// How many sources the default main context holds now. The engine keeps a
// timer there for each record it keeps (a page, a navigation not yet over), so
// a record that is never let go shows here.
std::size_t mainContextSources();

// A widget as GTK draws it on the screen; drawn here rather than read off
// the display, which windows of other tests may cover.
gtk::GObjectPtr<GdkPixbuf> pictureOf(GtkWidget* widget);
// What a focus ring is measured by. The relative luminance (0 black, 1 white)
// of a pixel of a picture, as contrast ratios are reckoned from it.
double luminanceAt(GdkPixbuf* picture, int x, int y);
// Calls look(x, y) for each pixel of the picture on the loop `offset` pixels
// outside a rectangle of it.
void forEachAround(GdkPixbuf* picture, const GdkRectangle& r, int offset,
                   const std::function<void(int, int)>& look);

// HTML of a fixture page with a title and a body.
std::string page(const std::string& title, const std::string& body = "");

}  // namespace pwk::e2e
