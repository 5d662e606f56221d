#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Process.h"
#include "platform/Platform.h"
#include "standins/OfferWallStandIns.h"
#include "standins/StandInQQAndWeixin.h"
#include "standins/StatisticsReporterStandIn.h"
#include "tests/support/ManualRunLoop.h"

namespace pwk {
// Readable failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}
}  // namespace pwk

// Recording test doubles of every platform interface: deterministic, in memory.
namespace pwk::test {

class TestLog : public Log {
 public:
  void write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class TestBundle : public Bundle {
 public:
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const override;
  std::optional<std::string> contentsOfFile(const std::string& path) const override;
  std::string bundleURL() const override { return "file:///bundle/"; }
  std::string bundleVersion() const override { return version; }

  void addResource(const std::string& fileName, std::string content) {
    files["/bundle/" + fileName] = std::move(content);
  }
  // Listed by the bundle, but cannot be opened.
  void addUnreadableResource(const std::string& fileName) { unreadable.push_back("/bundle/" + fileName); }

  std::string version = "1.3";
  std::map<std::string, std::string> files;
  std::vector<std::string> unreadable;
};

// What becomes of the writes of the test keychain and defaults, counted across
// both: a test can cut a sequence of writes short at any point, as a kill
// would, or make one write fail.
struct StoreWrites {
  enum class Outcome { Kept, Lost, Failed };
  // Writes after this many are lost but reported done, as by a process
  // killed before it could make them; nothing: all are kept.
  std::optional<int> keptUpTo;
  // The one write (counted from 1) that fails and says so.
  std::optional<int> failing;
  int count = 0;
  Outcome next();
};

class TestKeychain : public Keychain {
 public:
  // Where and why its failing writes say they failed.
  static constexpr const char* kWriteFailure =
      "/test/keychain.json: cannot be written: No space left on device";

  std::optional<std::string> passwordForService(const std::string& service,
                                                const std::string& account) override;
  StoreWrite setPassword(const std::string& password, const std::string& service,
                         const std::string& account) override;
  std::map<std::pair<std::string, std::string>, std::string> items;
  bool failReads = false;
  bool failWrites = false;
  int reads = 0;
  int writes = 0;
  void setWhatALossMeans(std::string text) override { whatALossMeans = std::move(text); }
  std::string whatALossMeans;
  std::shared_ptr<StoreWrites> storeWrites = std::make_shared<StoreWrites>();
};

class TestUserDefaults : public UserDefaults {
 public:
  // Where and why its failing writes say they failed.
  static constexpr const char* kWriteFailure =
      "/test/defaults.json: cannot be written: No space left on device";

  bool hasObjectForKey(const std::string& key) override { return strings.count(key) || doubles.count(key); }
  std::optional<std::string> stringForKey(const std::string& key) override;
  std::optional<double> doubleForKey(const std::string& key) override;
  StoreWrite setString(const std::string& key, const std::string& value) override;
  StoreWrite setDouble(const std::string& key, double value) override;
  StoreWrite removeObjectForKey(const std::string& key) override {
    strings.erase(key);
    doubles.erase(key);
    return StoreWrite::kept();
  }
  void synchronize() override { ++synchronizations; }
  void setWhatALossMeans(std::string text) override { whatALossMeans = std::move(text); }
  std::string whatALossMeans;
  std::map<std::string, std::string> strings;
  std::map<std::string, double> doubles;
  int synchronizations = 0;
  std::shared_ptr<StoreWrites> storeWrites = std::make_shared<StoreWrites>();
};

class TestDevice : public Device {
 public:
  std::string systemVersion() override { return version; }
  Idiom userInterfaceIdiom() override { return idiom; }
  InterfaceOrientation interfaceOrientation() override { return orientation; }
  Rect screenBounds() override { return bounds; }
  Rect applicationFrame() override { return {0, 20, bounds.width, bounds.height - 20}; }
  std::string version = "7.1.2";
  Idiom idiom = Idiom::Phone;
  InterfaceOrientation orientation = InterfaceOrientation::Portrait;
  Rect bounds{0, 0, 320, 568};
};

class TestWebView : public WebView {
 public:
  struct Load {
    enum Kind { Request, HTML, Reload } kind;
    std::string url;  // the request's address, or the HTML's base URL
    std::string html;
  };

  TestWebView(Rect frame, ManualRunLoop& loop)
      : WebView(frame, std::make_shared<ScrollView>(Rect{0, 0, frame.width, frame.height})), loop_(loop) {}

  void loadRequest(const URLRequest& request) override;
  void loadHTMLString(const std::string& html, const std::string& baseURL) override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  void reload() override;
  std::string mainDocumentURL() const override { return mainDocument; }
  // Reads the way the engine does where it matters to the app: a backslash as "/",
  // the last "@" ends the user information, default ports are 0, a port that
  // is no number leaves no origin, a file's path decoded and normalised.
  AddressReading readAddress(const std::string& address) const override;
  // Every address read, in order.
  mutable std::vector<std::string> addressesRead;

  // What the engine would do: ask the delegate, then load in place when allowed.
  bool navigate(const std::string& url, NavigationType type);
  void finishLoad();
  void failLoad(long code);

  std::vector<Load> loads;
  std::vector<std::string> scripts;
  // Result of a script, by its exact text; "" otherwise. Results come back on
  // the main queue, as from a real engine.
  std::map<std::string, std::string> scriptResults;
  // The address of the document shown; loads commit at once unless a test
  // sets it itself.
  std::string mainDocument;

 private:
  ManualRunLoop& loop_;
};

class TestNavigationBar : public NavigationBar {
 public:
  bool respondsToBarTintColor() const override { return tintable; }
  void setBarTintColor(Color color) override { barTintColor = color; }
  void setTranslucent(bool t) override { translucent = t; }
  void setTitleTextAttributes(const TitleTextAttributes& a) override { titleTextAttributes = a; }
  void setBackgroundImage(const std::string& name) override { backgroundImage = name; }
  void setAppearanceTintColor(Color color) override {
    appearanceTintColor = color;
    if (events) events->push_back("appearance tint");
  }
  bool tintable = true;
  std::vector<std::string>* events = nullptr;  // the host's, when the bar is its
  std::optional<Color> barTintColor;
  std::optional<bool> translucent;
  std::optional<TitleTextAttributes> titleTextAttributes;
  std::optional<std::string> backgroundImage;
  std::optional<Color> appearanceTintColor;
};

class TestNavigationHost : public NavigationHost {
 public:
  TestNavigationHost() { bar.events = &events; }
  TestNavigationHost(const TestNavigationHost&) = delete;
  TestNavigationHost& operator=(const TestNavigationHost&) = delete;
  NavigationBar& navigationBar() override { return bar; }
  void setWindowBackgroundColor(Color color) override { windowBackground = color; }
  void showWindow() override { events.push_back("showWindow"); }
  void pushPage(std::shared_ptr<View> page, bool animated) override;
  void popPage(bool animated) override;
  void setNavigationBarHidden(bool hidden, bool animated) override;
  void showNavigationItem(const NavigationItem& item, bool canGoBack) override;
  void presentModal(std::shared_ptr<View> view, bool animated) override;
  void dismissModal(const View& view, bool animated) override;
  bool isModal(const View& view) const override;
  // The web view that would get a person's keys now, as the desktop decides.
  std::shared_ptr<WebView> keyboardView() const;

  TestNavigationBar bar;
  std::optional<Color> windowBackground;
  std::vector<std::shared_ptr<View>> pages;
  // The modal layers over the pages, bottom first.
  std::vector<std::shared_ptr<View>> modals;
  std::vector<std::string> events;
  bool barHidden = false;
  std::string shownTitle;
  std::shared_ptr<View> shownLeftView;
  bool shownHidesBackButton = false;
};

class TestUIFactory : public UIFactory {
 public:
  explicit TestUIFactory(ManualRunLoop& loop) : loop_(loop) {}
  std::shared_ptr<View> makeView(Rect frame) override { return std::make_shared<View>(frame); }
  std::shared_ptr<WebView> makeWebView(Rect frame) override;
  std::shared_ptr<Button> makeButton(Rect frame) override { return std::make_shared<Button>(frame); }
  std::shared_ptr<RefreshControl> makeRefreshControl() override;
  bool hasRefreshControlClass() const override { return refreshControlClass; }
  NavigationHost& navigationHost() override { return host; }
  // Reads the same file as the desktop: objects of class GtkButton become
  // buttons whose "clicked" runs its action; other objects become plain views,
  // each a subview of the object that holds it. Other signals run through emit.
  InterfaceFileView makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                              const InterfaceActions& actions) override;
  // What the file connected to a signal of a view, if anything, runs.
  void emit(const View& view, const std::string& signal);

  bool refreshControlClass = true;
  TestNavigationHost host;
  std::vector<std::weak_ptr<TestWebView>> webViews;
  std::shared_ptr<TestWebView> webView(std::size_t i) const { return webViews.at(i).lock(); }

 private:
  ManualRunLoop& loop_;
  struct Connected {
    std::weak_ptr<View> view;
    std::string signal;
    std::function<void()> run;
  };
  std::vector<Connected> signals_;
};

class TestUpdateAlert : public UpdateAlert {
 public:
  void hideCancelButton() override { cancelHidden = true; }
  // The user taps a button; the completion runs on the main thread.
  void tap(bool cancel);
  std::string title, message, cancelTitle, otherTitle;
  bool cancelHidden = false;
  bool ended = false;
  std::function<void(bool)> completion;
  ManualRunLoop* loop = nullptr;
};

class TestAlerts : public Alerts {
 public:
  struct Plain {
    std::string title, message, button;
  };
  explicit TestAlerts(ManualRunLoop& loop) : loop_(loop) {}
  void showAlert(const std::string& title, const std::string& message,
                 const std::string& cancelButtonTitle) override {
    plain.push_back({title, message, cancelButtonTitle});
  }
  std::shared_ptr<UpdateAlert> showUpdateAlert(const std::string& title, const std::string& message,
                                               const std::string& cancelButtonTitle,
                                               const std::string& otherButtonTitle,
                                               std::function<void(bool)> completion) override;
  std::vector<Plain> plain;
  std::vector<std::shared_ptr<TestUpdateAlert>> updates;

 private:
  ManualRunLoop& loop_;
};

class TestPasteboard : public Pasteboard {
 public:
  void setString(const std::string& text) override { value = text; }
  std::string string() override { return value; }
  std::string value;
};

class TestURLOpener : public URLOpener {
 public:
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

class TestSoundPlayer : public SoundPlayer {
 public:
  void play(const std::string& name, const std::string& type) override {
    played.push_back(name + "." + type);
  }
  std::vector<std::string> played;
};

class TestMessageComposer : public MessageComposer {
 public:
  bool canSendText() override { return canSend; }
  void present(const std::string& body, std::function<void(int)> onFinish) override {
    presentedBodies.push_back(body);
    finish = std::move(onFinish);
  }
  void dismiss(bool animated) override {
    dismissals.push_back(animated);
    if (onDismiss) onDismiss();
  }
  bool canSend = true;
  std::vector<std::string> presentedBodies;
  std::function<void(int)> finish;
  std::vector<bool> dismissals;
  std::function<void()> onDismiss;  // lets a test see what was shown by then
};

// Answers by URL from a table; records every request.
class TestURLLoader : public URLLoader {
 public:
  explicit TestURLLoader(ManualRunLoop& loop) : loop_(loop) {}
  URLLoadResult sendSynchronousRequest(const URLRequest& request) override;
  void sendAsynchronousRequest(const URLRequest& request,
                               std::function<void(URLLoadResult)> completion) override;
  std::map<std::string, URLLoadResult> answers;  // by URL; otherwise "cannot connect"
  std::vector<URLRequest> requests;
  // Runs while a load is under way, before it answers.
  std::function<void(const URLRequest&)> whileLoading;

 private:
  ManualRunLoop& loop_;
};

class TestReachabilityMonitor : public ReachabilityMonitor {
 public:
  TestReachabilityMonitor(std::string host, std::shared_ptr<NotificationCenter> center)
      : host(std::move(host)), center_(std::move(center)) {}
  bool startNotifier() override {
    started = true;
    return true;
  }
  int currentReachabilityStatus() override { return status; }
  // The status changes: a started monitor posts its change notice.
  void change(int newStatus);
  std::string host;  // "" for the internet monitor
  int status = NotReachable;
  bool started = false;

 private:
  std::shared_ptr<NotificationCenter> center_;
};

class TestReachability : public Reachability {
 public:
  explicit TestReachability(std::shared_ptr<NotificationCenter> center) : center_(std::move(center)) {}
  std::shared_ptr<ReachabilityMonitor> reachabilityForInternetConnection() override;
  std::shared_ptr<ReachabilityMonitor> reachabilityWithHostName(const std::string& host) override;
  std::vector<std::weak_ptr<TestReachabilityMonitor>> made;
  int initialStatus = NotReachable;
  std::shared_ptr<TestReachabilityMonitor> latest(bool host) const;

 private:
  std::shared_ptr<NotificationCenter> center_;
};

// Keeps the overlays that are on the window, top last, and every show and
// hide with its time on the virtual clock.
class TestStatusOverlay : public StatusOverlay {
 public:
  struct Event {
    double at;
    std::string what;  // "show" or "hide"
    std::string text;
    bool operator==(const Event&) const = default;
  };
  explicit TestStatusOverlay(std::shared_ptr<ManualRunLoop> loop)
      : StatusOverlay(loop), loop_(std::move(loop)) {}

  std::vector<std::string> onWindow;
  std::vector<Event> events;
  int hidesWithNone = 0;

 protected:
  void addTextOverlay(const std::string& text, bool animated) override;
  void hideTopmostOverlay(bool animated) override;

 private:
  std::shared_ptr<ManualRunLoop> loop_;
};

inline void PrintTo(const TestStatusOverlay::Event& e, std::ostream* os) {
  *os << "{" << e.at << ", " << e.what << ", " << e.text << "}";
}

// All the doubles, wired into a Platform.
struct TestPlatform {
  TestPlatform();
  ~TestPlatform() { loop->discardPending(); }
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;
  Platform platform();

  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  std::shared_ptr<TestLog> log = std::make_shared<TestLog>();
  std::shared_ptr<TestBundle> bundle = std::make_shared<TestBundle>();
  std::shared_ptr<TestKeychain> keychain = std::make_shared<TestKeychain>();
  std::shared_ptr<TestUserDefaults> defaults = std::make_shared<TestUserDefaults>();
  // The writes of the keychain and the defaults, counted as one sequence.
  std::shared_ptr<StoreWrites> storeWrites = keychain->storeWrites = defaults->storeWrites;
  std::shared_ptr<TestDevice> device = std::make_shared<TestDevice>();
  std::shared_ptr<TestUIFactory> ui = std::make_shared<TestUIFactory>(*loop);
  std::shared_ptr<TestAlerts> alerts = std::make_shared<TestAlerts>(*loop);
  std::shared_ptr<TestPasteboard> pasteboard = std::make_shared<TestPasteboard>();
  std::shared_ptr<TestURLOpener> urlOpener = std::make_shared<TestURLOpener>();
  std::shared_ptr<TestSoundPlayer> sounds = std::make_shared<TestSoundPlayer>();
  std::shared_ptr<TestMessageComposer> messageComposer = std::make_shared<TestMessageComposer>();
  std::shared_ptr<TestURLLoader> urlLoader = std::make_shared<TestURLLoader>(*loop);
  std::shared_ptr<NotificationCenter> notifications = std::make_shared<NotificationCenter>();
  std::shared_ptr<TestReachability> reachability = std::make_shared<TestReachability>(notifications);
  std::shared_ptr<StatisticsReporterStandIn> statistics = std::make_shared<StatisticsReporterStandIn>();
  std::shared_ptr<WeixinClientStandIn> weixin;
  // The offer-wall and interstitial stand-ins, made with the first platform.
  StandInOfferWalls walls;

  // Status overlay.
  std::shared_ptr<TestStatusOverlay> statusOverlay = std::make_shared<TestStatusOverlay>(loop);

  // QQ and WeChat stand-ins, and the URL entry their return URLs come back by
  // (a test's application delegate sets itself there).
  std::shared_ptr<QQClientStandIn> qq;
  std::shared_ptr<URLEntry> urlEntry;
};

// A fresh process on the test platform, in one line: `FreshProcess p;`.
struct FreshProcess {
  TestPlatform t;
  Process process{t.platform()};
};

}  // namespace pwk::test
