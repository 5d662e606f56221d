/*
 * Tests the page controller's navigation decision, where navigate returns whether the web view may
 * load an address itself. The cases are: the offline gate that loads the bundled wifi page
 * instead, which navigation types push a new page, the case-sensitive pwkcallback bridge and which
 * shown documents may use it, throttled refusal logging, the title after a load, and failures that
 * show the error page. PolicyFixture registers both bundle pages and the keychain device id.
 * TestWebView records loads, scripts and addresses read, so tests compare them before and after a
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/Config.h"
#include "platform/QuotedText.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::TestWebView;

// The HTML of the two bundle pages; tests compare recorded loads against them to tell which local
// page was shown.
const std::string kWifiPage = "<html><body>没有网络</body></html>";
const std::string kErrorPage = "<html><body>页面出错了</body></html>";

struct PolicyFixture : testing::Test {
  AppFixture app;
  void SetUp() override {
    app.t.bundle->addResource("wifi.html", kWifiPage);
    app.t.bundle->addResource("error.html", kErrorPage);
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = "DEVICE-ID";
  }
  TestWebView& rootWeb() { return AppFixture::web(app.page(0)); }
  // The root page has finished loading the home page.
  void showHome() {
    // Bridge commands are checked against mainDocument, so the home address must be set here
    // before a test's taps are accepted.
    rootWeb().mainDocument = app.page(0)->url();
    app.t.loop->runUntilIdle();
  }
  // One means only the root page; each pushed page adds one.
  std::size_t stackSize() { return app.delegate->mainNavigation()->viewControllers().size(); }
};

TEST_F(PolicyFixture, BeforeTheFirstNoticeTheHomePageIsReplacedByTheWifiPage) {
  app.launch();
  // The first load was asked for before anything reported the network.
  EXPECT_FALSE(PWKReachabilityWatcher::sharedWatcher()->internetActive());
  // navigate returns false because the wifi page is loaded in place of the requested address.
  EXPECT_FALSE(rootWeb().navigate(app.page(0)->url(), NavigationType::Other));
  ASSERT_FALSE(rootWeb().loads.empty());
  EXPECT_EQ(rootWeb().loads.back().kind, TestWebView::Load::HTML);
  EXPECT_EQ(rootWeb().loads.back().html, kWifiPage);
  // The wifi HTML is loaded with the bundle folder as its base address.
  EXPECT_EQ(rootWeb().loads.back().url, "file:///bundle/");

  // Once online, a refresh loads the home address kept in url.
  app.goOnline();
  // The bundle folder may use the bridge, so the refresh command from the wifi page is accepted
  // and reloads the home address the page still holds.
  rootWeb().mainDocument = "file:///bundle/";
  EXPECT_FALSE(rootWeb().navigate("pwkcallback://refresherrorpage", NavigationType::LinkClicked));
  EXPECT_EQ(rootWeb().loads.back().kind, TestWebView::Load::Request);
  EXPECT_EQ(rootWeb().loads.back().url, app.page(0)->url());
}

TEST_F(PolicyFixture, OfflineNothingButFilesPassesAndNoCommandRuns) {
  app.launch();
  showHome();
  const std::pair<std::string, NavigationType> refused[] = {
      {"pwkcallback://copyLink?text=x", NavigationType::Other},
      {"http://m.example/next", NavigationType::LinkClicked},
      {"about:blank", NavigationType::Other},
      {"no scheme at all", NavigationType::Other},
  };
  for (const auto& [url, type] : refused) {
    const auto loadsBefore = rootWeb().loads.size();
    EXPECT_FALSE(rootWeb().navigate(url, type)) << url;
    // Each refused address loads the wifi page once more, one load per call.
    EXPECT_EQ(rootWeb().loads.size(), loadsBefore + 1);
    EXPECT_EQ(rootWeb().loads.back().html, kWifiPage) << url;
  }
  // Since copyLink never ran, the pasteboard is still empty.
  EXPECT_EQ(app.t.pasteboard->value, "");
  EXPECT_EQ(stackSize(), 1u);

  EXPECT_TRUE(rootWeb().navigate("file:///bundle/wifi.html", NavigationType::Other));
  // The file scheme matches in any case, unlike the bridge scheme.
  EXPECT_TRUE(rootWeb().navigate("FILE:///bundle/x.html", NavigationType::Reload));
  // A tapped link to a file still pushes a page, offline too.
  EXPECT_FALSE(rootWeb().navigate("file:///bundle/error.html", NavigationType::LinkClicked));
  EXPECT_EQ(stackSize(), 2u);
}

TEST_F(PolicyFixture, GateFollowsTheWatcher) {
  app.launchOnline();
  showHome();
  EXPECT_TRUE(rootWeb().navigate("http://m.example/a", NavigationType::Other));
  // The newest reachability object reporting no route closes the gate at once.
  app.t.reachability->latest(false)->change(NotReachable);
  EXPECT_FALSE(rootWeb().navigate("http://m.example/b", NavigationType::Other));
  EXPECT_EQ(rootWeb().loads.back().html, kWifiPage);
  // A cellular route is enough to open it again.
  app.t.reachability->latest(false)->change(ReachableViaWWAN);
  EXPECT_TRUE(rootWeb().navigate("http://m.example/c", NavigationType::Other));
}

TEST_F(PolicyFixture, OnlyTappedLinksPushAPage) {
  app.launchOnline();
  showHome();
  // Every type but LinkClicked returns true, so the web view loads in place and nothing is pushed.
  for (auto type : {NavigationType::FormSubmitted, NavigationType::BackForward, NavigationType::Reload,
                    NavigationType::FormResubmitted, NavigationType::Other}) {
    EXPECT_TRUE(rootWeb().navigate("http://m.example/in-place", type)) << static_cast<int>(type);
  }
  EXPECT_EQ(stackSize(), 1u);

  const std::string shown = rootWeb().mainDocument;
  // A tapped link is refused for this view and opened in a new pushed page, whose first load is
  // that address.
  EXPECT_FALSE(rootWeb().navigate("http://m.example/task?id=3", NavigationType::LinkClicked));
  ASSERT_EQ(stackSize(), 2u);
  auto pushed = app.top();
  EXPECT_EQ(pushed->url(), "http://m.example/task?id=3");
  EXPECT_EQ(pushed->title(), "加载中");
  EXPECT_TRUE(pushed->wantNavigationBar());
  EXPECT_TRUE(pushed->openNewViewOnLink());
  EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());
  EXPECT_EQ(app.t.ui->host.events.back(), "push animated");
  EXPECT_EQ(AppFixture::web(pushed).loads.at(0).url, "http://m.example/task?id=3");
  EXPECT_EQ(rootWeb().mainDocument, shown) << "the current page keeps what it showed";

  // The pushed page follows the same policy.
  AppFixture::web(pushed).navigate("http://m.example/deeper", NavigationType::LinkClicked);
  EXPECT_EQ(stackSize(), 3u);
}

TEST_F(PolicyFixture, BridgeSchemeIsExactCase) {
  app.launchOnline();
  showHome();
  // A tapped bridge link runs its command and pushes nothing.
  EXPECT_FALSE(rootWeb().navigate("pwkcallback://copyLink?text=a", NavigationType::LinkClicked));
  EXPECT_EQ(app.t.pasteboard->value, "a");
  EXPECT_EQ(stackSize(), 1u);

  // Any other case is an ordinary address.
  EXPECT_FALSE(rootWeb().navigate("PWKCallback://copyLink?text=b", NavigationType::LinkClicked));
  EXPECT_EQ(app.t.pasteboard->value, "a");
  EXPECT_EQ(stackSize(), 2u);
  EXPECT_EQ(app.top()->url(), "PWKCallback://copyLink?text=b");
  // As a non-tap it is passed to the web view to load, again without running the command.
  EXPECT_TRUE(rootWeb().navigate("pwkCALLBACK://copyLink?text=c", NavigationType::Other));
  EXPECT_EQ(app.t.pasteboard->value, "a");
}

TEST_F(PolicyFixture, OnlyTheServiceAndTheBundleMayUseTheBridge) {
  app.launchOnline();
  const std::string origin = config::serviceOrigin();
  // Only the service origin with any path, and the bundle folder itself, may use the bridge. The
  // refused entries include a longer host starting with the origin, another port or scheme, files
  // outside the bundle, ".." written plainly, percent-encoded or with backslashes, a backslash and
  // "@" before the service host, and empty text.
  const std::pair<std::string, bool> pages[] = {
      {origin + "/home/?yjid=1", true},
      {origin + "/", true},
      {"file:///bundle/", true},
      {"file:///bundle/wifi.html", true},
      {"http://evil.example/", false},
      {origin + ".evil.example/", false},
      {origin + ":8081/", false},
      {"https" + origin.substr(4) + "/", false},
      {"file:///etc/passwd", false},
      {"file:///bundle/../etc/passwd", false},
      {"file:///bundle/%2e%2e/etc/passwd", false},
      {"file:///bundle/..", false},
      {"file:///bundle/..\\etc\\passwd", false},
      {"http://evil.test\\@" + origin.substr(7) + "/", false},
      {origin + ":8123:/", false},
      {"", false},
  };
  // Each tap copies expectedCopies + 1, so the pasteboard holds the number of the last accepted
  // tap. For example, after the four allowed pages it reads "4"; the fifth page's tap tries "5"
  // and is refused, leaving "4".
  int expectedCopies = 0;
  for (const auto& [page, allowed] : pages) {
    rootWeb().mainDocument = page;
    app.t.log->lines.clear();
    EXPECT_FALSE(rootWeb().navigate("pwkcallback://copyLink?text=" + std::to_string(expectedCopies + 1),
                                    NavigationType::LinkClicked));
    if (allowed) ++expectedCopies;
    EXPECT_EQ(app.t.pasteboard->value, expectedCopies ? std::to_string(expectedCopies) : "") << page;
    // The log is cleared per page and every refused page differs, so each refusal writes exactly
    // one line and an accepted tap writes none.
    EXPECT_EQ(app.t.log->lines.size(), allowed ? 0u : 1u) << page;
  }
  EXPECT_EQ(stackSize(), 1u);
}

// A page of another origin may ask as often as it likes: each page's refusal
// is one readable line at once, and its repeats a count a few seconds later.
TEST_F(PolicyFixture, RepeatedRefusalsOfAPageAreCountedAndItsAddressCut) {
  app.launchOnline();
  // A 60 KiB query makes the address far longer than the line allows; quotedText is expected to
  // cut it so the whole line stays under 300 characters.
  const std::string longPage = "http://evil.example/?" + std::string(60 * 1024, 'a');
  const std::string refusal = "bridge refused for page " + quotedText(longPage);
  rootWeb().mainDocument = longPage;
  app.t.log->lines.clear();
  for (int i = 0; i < 2000; ++i)
    EXPECT_FALSE(rootWeb().navigate("pwkcallback://getDeviceID", NavigationType::LinkClicked));
  // Only the first of the 2000 refusals is written at once; the other 1999 are held back for the
  // count.
  EXPECT_EQ(app.t.log->lines, std::vector<std::string>{refusal});
  EXPECT_LT(refusal.size(), 300u);

  rootWeb().mainDocument = "http://evil.example/other";
  rootWeb().navigate("pwkcallback://getDeviceID", NavigationType::LinkClicked);
  // A different page gets its own line at once, and its short address is quoted whole.
  EXPECT_EQ(app.t.log->lines.back(), "bridge refused for page \"http://evil.example/other\"");

  // After five seconds the held repeats come out as one line. That gives three lines in all: the
  // first refusal, the other page's refusal, and the count; the other page refused only once, so
  // it has no count line.
  app.t.loop->advance(5);
  EXPECT_EQ(
      std::count(app.t.log->lines.begin(), app.t.log->lines.end(), refusal + ", 1999 more times in 5 s"), 1);
  EXPECT_EQ(app.t.log->lines.size(), 3u);
  EXPECT_TRUE(app.t.pasteboard->value.empty());
}

// Neither the service's origin nor the bundle folder changes while the process
// runs: a tap reads only the document shown.
TEST_F(PolicyFixture, ATapReadsOnlyTheShownDocument) {
  app.launchOnline();
  showHome();
  // This first tap only confirms the bridge accepts the home page; its reads are cleared before
  // counting.
  ASSERT_FALSE(rootWeb().navigate("pwkcallback://copyLink?text=first", NavigationType::LinkClicked));
  ASSERT_EQ(app.t.pasteboard->value, "first");
  // From here the three taps must add exactly three reads, all of the shown document's address.
  rootWeb().addressesRead.clear();
  for (const char* text : {"a", "b", "c"})
    rootWeb().navigate(std::string("pwkcallback://copyLink?text=") + text, NavigationType::LinkClicked);
  EXPECT_EQ(app.t.pasteboard->value, "c");
  EXPECT_EQ(rootWeb().addressesRead, std::vector<std::string>(3, rootWeb().mainDocument));
}

// What one process read of its service is not what the next one goes by.
TEST(BridgeReadings, EachProcessGoesByItsOwnService) {
  const std::string services[] = {"http://127.0.0.1:8101", "http://127.0.0.1:8102"};
  for (int i = 0; i < 2; ++i) {
    const std::string& service = services[i];
    const std::string& other = services[1 - i];
    // Set before this round's AppFixture is built, so each round's process starts with its own
    // service origin.
    setenv("PWK_SERVICE_ORIGIN", service.c_str(), 1);
    AppFixture app;
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = "DEVICE-ID";
    app.launchOnline();
    auto& web = AppFixture::web(app.page(0));
    web.mainDocument = service + "/home/";
    web.navigate("pwkcallback://copyLink?text=" + service, NavigationType::LinkClicked);
    web.mainDocument = other + "/home/";
    // The tap from the other round's origin is refused, so the pasteboard keeps this round's
    // service.
    web.navigate("pwkcallback://copyLink?text=" + other, NavigationType::LinkClicked);
    EXPECT_EQ(app.t.pasteboard->value, service);
  }
  // Removed so the setting does not reach later tests.
  unsetenv("PWK_SERVICE_ORIGIN");
}

TEST_F(PolicyFixture, TitleComesFromTheElementElseTheDocument) {
  struct Case {
    std::optional<std::string> element, document;
    std::string title;
  };
  // Element text is used as it comes, with markup and surrounding blanks kept; an empty or absent
  // element falls back to document.title, and both empty give an empty title.
  const Case cases[] = {
      {"我的 <b>任务</b>", "doc", "我的 <b>任务</b>"},
      {"", "Document title", "Document title"},
      {std::nullopt, "Document title", "Document title"},
      {"", "", ""},
      {" x ", "doc", " x "},
  };
  app.launchOnline();
  for (const auto& c : cases) {
    auto& web = rootWeb();
    web.scriptResults.clear();
    if (c.element) web.scriptResults["document.getElementById('fennrigo_apptitle').innerHTML"] = *c.element;
    if (c.document) web.scriptResults["document.title"] = *c.document;
    // Reset each round so a stale title cannot pass the check, and so the last-but-one case shows
    // the title is overwritten with empty text.
    app.page(0)->setTitle("before");
    web.scripts.clear();
    web.finishLoad();
    app.t.loop->runUntilIdle();
    EXPECT_EQ(app.page(0)->title(), c.title);
    // The document title is asked for only when the element gave nothing.
    EXPECT_EQ(web.scripts.size(), c.element && !c.element->empty() ? 1u : 2u);
  }
}

TEST_F(PolicyFixture, FailuresShowTheErrorPageExceptCancelledAndRedirect) {
  app.launchOnline();
  const auto logged = app.t.log->lines.size();
  // Codes -999 and -1010 load nothing; every other code listed loads the error page once.
  const std::pair<long, bool> cases[] = {{-999, false}, {-1010, false}, {-1009, true},
                                         {-1004, true}, {-1003, true},  {102, true}};
  for (const auto& [code, errorPage] : cases) {
    const auto before = rootWeb().loads.size();
    rootWeb().failLoad(code);
    EXPECT_EQ(rootWeb().loads.size(), before + (errorPage ? 1 : 0)) << code;
    if (errorPage) {
      EXPECT_EQ(rootWeb().loads.back().html, kErrorPage) << code;
    }
  }
  // No failure in the loop adds a log line.
  EXPECT_EQ(app.t.log->lines.size(), logged) << "failures are not logged";
}

TEST_F(PolicyFixture, LocalPageKeepsUrlAndAMissingOneIsLogged) {
  app.launchOnline();
  const std::string home = app.page(0)->url();
  app.page(0)->showLocalPage("error");
  EXPECT_EQ(rootWeb().loads.back().html, kErrorPage);
  // Showing a local page leaves the page's url as the home address.
  EXPECT_EQ(app.page(0)->url(), home);

  const auto before = rootWeb().loads.size();
  app.page(0)->showLocalPage("nosuchpage");
  // The bytes 0xFF 0xFE are not valid UTF-8, so this resource exists but is rejected like a
  // missing one.
  app.t.bundle->addResource("broken.html", "\xFF\xFE");
  app.page(0)->showLocalPage("broken");
  EXPECT_EQ(rootWeb().loads.size(), before);
  // Each of the two failed calls logs; the last line names the broken page.
  ASSERT_GE(app.t.log->lines.size(), 2u);
  EXPECT_EQ(app.t.log->lines.back(), "local page missing or not UTF-8: broken");
}

}  // namespace
}  // namespace pwk
