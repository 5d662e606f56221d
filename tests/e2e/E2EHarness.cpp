/*
 * Implements the end-to-end harness: scratch XDG homes and scoped environment settings, the app
 * run in this process or spawned as a child, helpers that run page scripts and click or key into
 * windows, and measures of drawn pixels. Every wait goes through waitFor, which iterates the main
 * loop, so script answers, child exits and title notifications all arrive on this thread while a
 * test waits. The WebKit entry points defined below are found before WebKit's own, so each load,
 * reload and script the app sends is noted into the live EngineCalls, if any, and then passed on.
 */
#include "tests/e2e/E2EHarness.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/FNRAppDelegate.h"
#include "platform/NavigationController.h"
#include "platform/gtk/GObjectPtr.h"
#include "web/PWKWebViewController.h"

// Last: their macros (None, Bool) would break the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

// What the app asks of WebKit's views, in the order WebKit gets it: this
// program's own definitions of the calls stand in front of WebKit's, note
// each call while a test listens, and pass it on.
namespace {
// The recorder now listening, or null, in which case calls pass through unnoted; a second
// EngineCalls replaces the first, and destroying either clears it.
pwk::e2e::EngineCalls* gEngineCalls = nullptr;

template <class Fn>
Fn webKitOwn(const char* name) {
  // RTLD_NEXT finds the next definition after this program in lookup order, which is WebKit's; a
  // plain lookup would find the wrappers below and recurse forever.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void noteEngineCall(WebKitWebView* view, std::string what, bool wantsResult = false) {
  if (gEngineCalls) gEngineCalls->calls.push_back({view, std::move(what), wantsResult});
}
}  // namespace

extern "C" {
// With C linkage and defined in the program, these names are bound ahead of the shared library's,
// so the app's calls reach them first.
void webkit_web_view_load_request(WebKitWebView* view, WebKitURIRequest* request) {
  noteEngineCall(view, "load");
  webKitOwn<void (*)(WebKitWebView*, WebKitURIRequest*)>("webkit_web_view_load_request")(view, request);
}
void webkit_web_view_load_html(WebKitWebView* view, const gchar* content, const gchar* base) {
  noteEngineCall(view, "load");
  webKitOwn<void (*)(WebKitWebView*, const gchar*, const gchar*)>("webkit_web_view_load_html")(view, content,
                                                                                               base);
}
void webkit_web_view_reload(WebKitWebView* view) {
  noteEngineCall(view, "reload");
  webKitOwn<void (*)(WebKitWebView*)>("webkit_web_view_reload")(view);
}
void webkit_web_view_evaluate_javascript(WebKitWebView* view, const char* script, gssize length,
                                         const char* world, const char* source, GCancellable* cancellable,
                                         GAsyncReadyCallback callback, gpointer data) {
  // wantsResult is true only when a callback was passed, that is when the engine will send a
  // result back.
  noteEngineCall(view, std::string("script ") + script, callback != nullptr);
  webKitOwn<void (*)(WebKitWebView*, const char*, gssize, const char*, const char*, GCancellable*,
                     GAsyncReadyCallback, gpointer)>("webkit_web_view_evaluate_javascript")(
      view, script, length, world, source, cancellable, callback, data);
}
}

namespace pwk::e2e {

EngineCalls::EngineCalls() { gEngineCalls = this; }
EngineCalls::~EngineCalls() { gEngineCalls = nullptr; }

bool waitFor(const std::function<bool()>& done, double seconds) { return test::runMainUntil(done, seconds); }

namespace {

// Removes depth first, children before g_rmdir of the folder itself; a symlink to a folder is
// unlinked, not followed, so nothing outside the tree goes. Failures are ignored.
void removeTree(const std::string& path) {
  GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir) {
    while (const char* name = g_dir_read_name(dir)) {
      std::string child = path + "/" + name;
      if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
          !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK)) {
        removeTree(child);
      } else {
        g_unlink(child.c_str());
      }
    }
    g_dir_close(dir);
  }
  g_rmdir(path.c_str());
}

// Held by shared_ptr so that an answer arriving after a wait gave up still writes into live
// memory.
struct PendingResult {
  bool done = false;
  std::string text;
};

}  // namespace

ScratchHome::ScratchHome() {
  gtk::GCharPtr dir(g_dir_make_tmp("pwk-e2e-XXXXXX", nullptr));
  root_ = dir.get();
}

ScratchHome::~ScratchHome() { removeTree(root_); }

// Sets this process's own environment, so it must run before the app reads these variables;
// environment() gives the same three as settings for a child process.
void ScratchHome::use() const {
  g_setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), TRUE);
}

std::vector<std::string> ScratchHome::environment() const {
  return {"XDG_DATA_HOME=" + root_ + "/data", "XDG_CONFIG_HOME=" + root_ + "/config",
          "XDG_CACHE_HOME=" + root_ + "/cache"};
}

// The optional before_ tells an unset variable from one set to an empty value, so the destructor
// restores exactly one of the two.
ScopedSetting::ScopedSetting(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* was = g_getenv(name_.c_str())) before_ = was;
  if (value) {
    g_setenv(name_.c_str(), value, TRUE);
  } else {
    g_unsetenv(name_.c_str());
  }
}

ScopedSetting::~ScopedSetting() {
  if (before_) {
    g_setenv(name_.c_str(), before_->c_str(), TRUE);
  } else {
    g_unsetenv(name_.c_str());
  }
}

// The home's three entries come first; environmentWith lets later entries of the same name win.
std::vector<std::string> appEnvironment(const ScratchHome& home, const std::string& origin) {
  std::vector<std::string> settings = home.environment();
  settings.push_back("PWK_SERVICE_ORIGIN=" + origin);
  settings.push_back("PWK_TEST_NETWORK=online");
  return settings;
}

std::string buildBundle() { return PWK_BUILD_BUNDLE_DIR; }

// Copies only files at the top of the bundle: a subfolder fails g_file_get_contents and is
// skipped. A missing bundle still yields the new empty folder's path.
std::string copyOfBundle(const std::string& into) {
  g_mkdir_with_parents(into.c_str(), 0700);
  GDir* dir = g_dir_open(buildBundle().c_str(), 0, nullptr);
  if (!dir) return into;
  while (const char* name = g_dir_read_name(dir)) {
    std::string from = buildBundle() + "/" + name;
    gchar* data = nullptr;
    gsize length = 0;
    if (g_file_get_contents(from.c_str(), &data, &length, nullptr)) {
      g_file_set_contents((into + "/" + name).c_str(), data, static_cast<gssize>(length), nullptr);
      g_free(data);
    }
  }
  g_dir_close(dir);
  return into;
}

// On timeout the test fails and the text is returned as it stands, empty unless an answer came.
std::string evaluate(gtk::DesktopWebView& view, const std::string& script) {
  auto pending = std::make_shared<PendingResult>();
  view.evaluateJavaScript(script, [pending](const std::string& result) {
    pending->done = true;
    pending->text = result;
  });
  EXPECT_TRUE(waitFor([&] { return pending->done; })) << "no answer to: " << script;
  return pending->text;
}

// The selector is passed as a JSON string literal, so quotes in it cannot end the script: #a"b
// becomes "#a\"b".
void clickElement(gtk::DesktopWebView& view, const std::string& selector) {
  EXPECT_EQ(evaluate(view,
                     "(function (e) { if (!e) return 'missing'; e.click(); return 'clicked'; })"
                     "(document.querySelector(" +
                         nlohmann::json(selector).dump() + "))"),
            "clicked")
      << selector;
}

// The hardware keycode is that of the keymap's first entry for keyval, or 0 when the keymap has
// none. The window is referenced because gdk_event_free drops one reference to it. The event goes
// straight to the widget, not through the X server.
void pressKey(GtkWidget* widget, guint keyval) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                    &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* key = gdk_event_new(type);
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    key->key.keyval = keyval;
    key->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    key->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(widget, key);
    gdk_event_free(key);
  }
  g_free(keys);
}

namespace {
// Nothing when no answer came in time.
std::optional<std::string> answerIn(WebKitWebView* view, const std::string& script, double seconds) {
  // The callback takes ownership of the heap Call and frees it; the shared pending survives
  // whichever of the wait and the callback ends last.
  auto pending = std::make_shared<PendingResult>();
  struct Call {
    std::shared_ptr<PendingResult> pending;
  };
  // Holds the view for the whole wait so a view removed meanwhile is not freed while the loop
  // runs.
  gtk::GObjectPtr<WebKitWebView> keep(WEBKIT_WEB_VIEW(g_object_ref(view)));
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        gtk::GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        // A result that is not a string leaves text empty but still marks the call done.
        if (value && jsc_value_is_string(value.get())) {
          gtk::GCharPtr text(jsc_value_to_string(value.get()));
          call->pending->text = text.get();
        }
        call->pending->done = true;
      },
      new Call{pending});
  // An engine taken off the window meanwhile (a screen that has gone) never
  // answers: it shows nothing, so nothing is the answer.
  if (!waitFor([&] { return pending->done || !gtk_widget_get_parent(GTK_WIDGET(view)); }, seconds))
    return std::nullopt;
  return pending->text;
}
}  // namespace

// A missing answer fails the test and reads as the empty string.
std::string evaluateIn(WebKitWebView* view, const std::string& script) {
  auto answer = answerIn(view, script, kDeadline);
  EXPECT_TRUE(answer) << "no answer to: " << script;
  return answer.value_or("");
}

namespace {
// Unmapped subtrees are skipped and a web view is not descended into; gtk_container_get_children
// lists only a container's non-internal children.
void collectEngines(GtkWidget* widget, std::vector<WebKitWebView*>& out) {
  if (!gtk_widget_get_mapped(widget)) return;
  if (WEBKIT_IS_WEB_VIEW(widget)) {
    out.push_back(WEBKIT_WEB_VIEW(widget));
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c; c = c->next) collectEngines(GTK_WIDGET(c->data), out);
  g_list_free(children);
}
}  // namespace

std::vector<WebKitWebView*> drawnEngines(GtkWidget* root) {
  std::vector<WebKitWebView*> engines;
  collectEngines(root, engines);
  return engines;
}

// A stand-in's page once it is whole: its keys work from then on.
constexpr const char* kIsStandInShown =
    "document.readyState === 'complete' && document.querySelector('a[href^=\"standin-action:\"]') ? 'yes' : "
    "'no'";

std::vector<WebKitWebView*> shownStandIns(GtkWidget* root) {
  std::vector<WebKitWebView*> engines, standIns;
  collectEngines(root, engines);
  // Asking runs the main loop, in which a view may go: each is held till asked.
  std::vector<gtk::GObjectPtr<WebKitWebView>> held;
  for (auto* engine : engines) held.emplace_back(WEBKIT_WEB_VIEW(g_object_ref(engine)));
  for (auto& engine : held) {
    // Checked again here because asking an earlier view ran the main loop, during which this one
    // may have been unmapped.
    if (!gtk_widget_get_mapped(GTK_WIDGET(engine.get()))) continue;
    // Every view on screen answers, if slowly on a loaded machine: a short
    // bound would count a slow stand-in as gone.
    if (answerIn(engine.get(), kIsStandInShown, kDeadline) == "yes") standIns.push_back(engine.get());
  }
  return standIns;
}

// Coordinates are rounded: a box with left 10 and width 31 has centre x 25.5, answered as 26. No
// element, or no answer, gives a text without a comma and so nothing.
std::optional<std::pair<int, int>> elementCentre(WebKitWebView* view, const std::string& selector) {
  const std::string at =
      evaluateIn(view,
                 "(function (e) { if (!e) return ''; var r = e.getBoundingClientRect();"
                 " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })"
                 "(document.querySelector(" +
                     nlohmann::json(selector).dump() + "))");
  const auto comma = at.find(',');
  if (comma == std::string::npos) return std::nullopt;
  return std::make_pair(std::stoi(at.substr(0, comma)), std::stoi(at.substr(comma + 1)));
}

// The point is translated into the toplevel and must fall inside its allocation, then offset by
// the window's screen origin: point (5, 5) in a widget at (100, 40) of a toplevel whose origin is
// (200, 300) moves the pointer to (305, 345).
bool clickAt(GtkWidget* widget, int x, int y, unsigned button) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int inTop = 0, downTop = 0;
  if (!gtk_widget_translate_coordinates(widget, top, x, y, &inTop, &downTop)) return false;
  if (inTop < 0 || downTop < 0 || inTop >= gtk_widget_get_allocated_width(top) ||
      downTop >= gtk_widget_get_allocated_height(top))
    return false;
  int originX = 0, originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
  Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(top));
  // Tests side by side share the display, and their windows open over this
  // one: with the server held, this window is raised and clicked before any
  // other client can map a window over the point.
  XGrabServer(display);
  XRaiseWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(top)));
  // Screen -1 means the screen the pointer is on; a press and a release follow at that point.
  XTestFakeMotionEvent(display, -1, originX + inTop, originY + downTop, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XUngrabServer(display);
  // Xlib buffers requests; the flush sends the grab, raise, click and ungrab together in that
  // order.
  XFlush(display);
  return true;
}

// Counts ids 1 to last-1 that still find a source; the probe itself has id last and is destroyed
// before counting, so it is never counted. Cost grows with every id ever handed out.
std::size_t mainContextSources() {
  // Ids are handed out in turn: a new source's id bounds every live one.
  GSource* probe = g_idle_source_new();
  const guint last = g_source_attach(probe, nullptr);
  g_source_destroy(probe);
  g_source_unref(probe);
  std::size_t count = 0;
  for (guint id = 1; id < last; ++id) {
    if (g_main_context_find_source_by_id(nullptr, id)) ++count;
  }
  return count;
}

// Draws into an offscreen RGB24 image the size of the widget's allocation, so nothing on the
// display is read.
gtk::GObjectPtr<GdkPixbuf> pictureOf(GtkWidget* widget) {
  const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  gtk::GObjectPtr<GdkPixbuf> shot(gdk_pixbuf_get_from_surface(surface, 0, 0, width, height));
  cairo_surface_destroy(surface);
  return shot;
}

double luminanceAt(GdkPixbuf* picture, int x, int y) {
  const guchar* p = gdk_pixbuf_read_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                    x * gdk_pixbuf_get_n_channels(picture);
  auto linear = [](guchar v) {
    double c = v / 255.0;
    // The sRGB transfer curve: 255 gives 1, 0 gives 0, and values up to 0.04045 of full scale are
    // linear.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // Weights red, green and blue by their Rec. 709 shares of lightness, so pure green (0.7152)
  // reads far lighter than pure blue (0.0722). The first three channels are taken as red, green
  // and blue.
  return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

// For r at (10, 10) sized 4×4 and offset 1, the loop runs from 9 to 14 each way: the top and
// bottom rows give 6 pixels each, the sides rows 10 to 13 only, 4 each, so each corner is visited
// once, 20 pixels in all. Pixels off the picture are skipped.
void forEachAround(GdkPixbuf* picture, const GdkRectangle& r, int offset,
                   const std::function<void(int, int)>& look) {
  auto inside = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(picture) && y < gdk_pixbuf_get_height(picture))
      look(x, y);
  };
  const int left = r.x - offset, top = r.y - offset;
  const int right = r.x + r.width - 1 + offset, bottom = r.y + r.height - 1 + offset;
  for (int x = left; x <= right; ++x) {
    inside(x, top);
    inside(x, bottom);
  }
  for (int y = top + 1; y < bottom; ++y) {
    inside(left, y);
    inside(right, y);
  }
}

// Title and body are inserted as given, so markup in them stays markup.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + body +
         "</body></html>";
}

// Environment is set before the session is made so the app reads it; without a bundle the variable
// is removed so an earlier run's value does not carry over. The log and the title watch are
// attached before launch so the first lines and the first title are caught.
AppRun::AppRun(const ScratchHome& home, Options options) {
  home.use();
  g_setenv("PWK_SERVICE_ORIGIN", options.origin.c_str(), TRUE);
  g_setenv("PWK_TEST_NETWORK", options.network.c_str(), TRUE);
  if (options.bundle) {
    g_setenv("PWK_BUNDLE_DIR", options.bundle->c_str(), TRUE);
  } else {
    g_unsetenv("PWK_BUNDLE_DIR");
  }
  session_ = std::make_unique<gtk::AppSession>(nullptr, [] { return std::make_shared<FNRAppDelegate>(); });
  session_->process().platform().log = log_;
  g_signal_connect(window().bar().titleLabel(), "notify::label", G_CALLBACK(onTitle), this);
  session_->launch();
}

AppRun::~AppRun() {
  // Disconnected first so no title notification reaches this object once it is being torn down.
  g_signal_handlers_disconnect_by_data(window().bar().titleLabel(), this);
  session_.reset();
  // Lets the engine's last messages and the pool's leftovers drain.
  waitFor([] { return false; }, 0.2);
}

void AppRun::onTitle(GObject* label, GParamSpec*, gpointer data) {
  static_cast<AppRun*>(data)->titles_.push_back(gtk_label_get_label(GTK_LABEL(label)));
}

std::shared_ptr<gtk::DesktopWebView> AppRun::topWebView() {
  auto top = window().topPage();
  if (!top) return nullptr;
  // The top page's subview carrying tag 999 is taken as its web view; null when there is no top
  // page or that view is not a DesktopWebView.
  return std::dynamic_pointer_cast<gtk::DesktopWebView>(top->viewWithTag(999));
}

void AppRun::tap(const std::string& selector) {
  auto view = topWebView();
  if (!view) {
    ADD_FAILURE() << "no page on top to tap " << selector << " in";
    return;
  }
  clickElement(*view, selector);
}

std::string AppRun::js(const std::string& script) {
  auto view = topWebView();
  if (!view) {
    ADD_FAILURE() << "no page on top to run " << script << " in";
    return "";
  }
  return evaluate(*view, script);
}

// Front of the main navigation's stack; the stack must not be empty.
std::shared_ptr<PWKWebViewController> AppRun::rootPage() {
  auto delegate = std::static_pointer_cast<FNRAppDelegate>(session_->delegate());
  return std::static_pointer_cast<PWKWebViewController>(
      delegate->mainNavigation()->viewControllers().front());
}

// Holds only once the URL matches and the engine has stopped loading, so a match seen mid-load
// does not count.
bool AppRun::waitForDocument(const std::string& urlPart) {
  return waitFor([&] {
    auto view = topWebView();
    return view && view->mainDocumentURL().find(urlPart) != std::string::npos &&
           !webkit_web_view_is_loading(view->engineView());
  });
}

gchar** environmentWith(const std::vector<std::string>& settings) {
  gchar** envp = g_get_environ();
  for (const auto& s : settings) {
    auto eq = s.find('=');
    envp = g_environ_setenv(envp, s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), TRUE);
  }
  return envp;
}

// args points into argv's own strings, which live until the constructor returns. DO_NOT_REAP
// leaves the child for the watch added below to collect; the error file, when given, becomes the
// child's standard error and the parent's copy is closed right after the spawn.
SpawnedApp::SpawnedApp(std::vector<std::string> argv, const std::vector<std::string>& settings,
                       bool pipeOutput, const std::string& errorFile) {
  gchar** envp = environmentWith(settings);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int out = -1;
  const int errorFd =
      errorFile.empty() ? -1 : ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  GError* error = nullptr;
  bool spawned = g_spawn_async_with_pipes_and_fds(
      nullptr, args.data(), envp, static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
      nullptr, nullptr, -1, -1, errorFd, nullptr, nullptr, 0, &pid_, nullptr, pipeOutput ? &out : nullptr,
      nullptr, &error);
  if (errorFd >= 0) ::close(errorFd);
  g_strfreev(envp);
  // On failure pid_ is 0, so started() and running() are false and the destructor does nothing to
  // a process.
  if (!spawned) {
    ADD_FAILURE() << argv.front() << ": " << error->message;
    g_error_free(error);
    pid_ = 0;
    return;
  }
  if (out >= 0) output_ = fdopen(out, "r");
  watch_ = g_child_watch_add(pid_, onExit, this);
}

// Asks with SIGTERM and waits up to 10 s, then kills with SIGKILL and waits up to 5 s more.
SpawnedApp::~SpawnedApp() {
  if (running()) stop();
  if (running()) {
    kill(pid_, SIGKILL);
    waitForExit(5);
  }
  if (watch_) g_source_remove(watch_);
  if (output_) fclose(output_);
}

// A child watch source is gone once it has fired, so watch_ is cleared to keep the destructor from
// removing it again.
void SpawnedApp::onExit(GPid pid, gint status, gpointer self) {
  auto* app = static_cast<SpawnedApp*>(self);
  app->status_ = status;
  app->watch_ = 0;
  g_spawn_close_pid(pid);
}

// Blocks until a line or the end of output; a line longer than 4095 bytes comes back in pieces.
std::string SpawnedApp::readLine() {
  if (!output_) return "";
  char buffer[4096];
  if (!fgets(buffer, sizeof buffer, output_)) return "";
  std::string line = buffer;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// Gives the status even when the wait timed out but the exit had already been seen; nothing when
// the process never started.
std::optional<int> SpawnedApp::waitForExit(double seconds) {
  if (!started()) return std::nullopt;
  waitFor([&] { return status_.has_value(); }, seconds);
  return status_;
}

void SpawnedApp::stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  waitForExit(10);
}

}  // namespace pwk::e2e
