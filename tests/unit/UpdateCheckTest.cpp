/*
 * Tests the update check of FNRAppDelegate: each activation queues one fetch of the update
 * manifest on the global queue, and fetchedUpdateInfo turns the fetched JSON into at most one
 * update alert. An alert appears only when the manifest's version string sorts after the app's
 * version and its title and text are strings. It is forced, with the cancel button hidden, when
 * the app version sorts at or before a string minversion. Declining logs a line, accepting opens
 * the url if it parses, and neither is remembered. At most one fetch runs at a time, and the fetch
 * holds the delegate weakly.
 */
#include <gtest/gtest.h>

#include "config/Config.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;

// Which alert a case expects: none, one with a cancel button, or one without.
enum class Dialog { None, Optional, Forced };

struct UpdateCase {
  std::string name;
  std::string appVersion;
  std::optional<std::string> manifest;
  Dialog dialog;
  // Default button titles the alert falls back to when the manifest gives none as strings.
  std::string accept = "立即升级";
  std::string cancel = "下次再说";
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

// Builds a manifest with a fixed url, title and text, to which each case appends its version
// fields; the fields must not begin with a comma.
std::string manifest(const std::string& fields) {
  return R"({"url":"http://dl.example/app","title":"新版本","text":"修复问题",)" + fields + "}";
}

class UpdateDecision : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateDecision, OptionalForcedOrNone) {
  const auto& c = GetParam();
  AppFixture app;
  app.t.bundle->version = c.appVersion;
  // fetchedUpdateInfo is called directly, so these cases involve no network request and no
  // activation.
  app.delegate->fetchedUpdateInfo(c.manifest);
  if (c.dialog == Dialog::None) {
    EXPECT_TRUE(app.t.alerts->updates.empty());
    return;
  }
  ASSERT_EQ(app.t.alerts->updates.size(), 1u);
  const auto& alert = *app.t.alerts->updates[0];
  EXPECT_EQ(alert.title, "新版本");
  EXPECT_EQ(alert.message, "修复问题");
  EXPECT_EQ(alert.otherTitle, c.accept);
  EXPECT_EQ(alert.cancelTitle, c.cancel);
  EXPECT_EQ(alert.cancelHidden, c.dialog == Dialog::Forced);
}

// Versions compare as strings: "1.10" sorts before "1.9", so an app at 1.9 sees no update, and
// "1.0.1" sorts after its prefix "1.0", so an app at 1.0 does. Button values that are not strings
// fall back to the defaults, and a missing or non-string minversion never forces.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateDecision,
    testing::Values(
        UpdateCase{"same_version", "1.3", manifest(R"("version":"1.3","minversion":"1.0")"), Dialog::None},
        UpdateCase{"string_order_not_numeric", "1.9", manifest(R"("version":"1.10","minversion":"1.0")"),
                   Dialog::None},
        UpdateCase{"forced_at_minversion", "1.2", manifest(R"("version":"1.3","minversion":"1.2")"),
                   Dialog::Forced},
        UpdateCase{"forced_before_minversion", "1.1", manifest(R"("version":"1.3","minversion":"1.2")"),
                   Dialog::Forced},
        UpdateCase{"optional_after_minversion", "1.3", manifest(R"("version":"1.4","minversion":"1.2")"),
                   Dialog::Optional},
        UpdateCase{"prefix_orders_first", "1.0", manifest(R"("version":"1.0.1","minversion":"0.9")"),
                   Dialog::Optional},
        UpdateCase{"custom_buttons", "1.3",
                   manifest(R"("version":"2","minversion":"1","button1":"更新","button2":"稍后")"),
                   Dialog::Optional, "更新", "稍后"},
        UpdateCase{"non_string_buttons", "1.3",
                   manifest(R"("version":"2","minversion":"1","button1":5,"button2":null)"), Dialog::Optional},
        UpdateCase{"missing_minversion_is_not_forced", "1.3", manifest(R"("version":"2")"), Dialog::Optional},
        UpdateCase{"non_string_minversion_is_not_forced", "1.3", manifest(R"("version":"2","minversion":9)"),
                   Dialog::Optional},
        UpdateCase{"missing_title", "1.3",
                   R"({"version":"2","minversion":"1","url":"http://x.example/","text":"t"})", Dialog::None},
        UpdateCase{"null_text", "1.3",
                   R"({"version":"2","minversion":"1","url":"http://x.example/","title":"t","text":null})",
                   Dialog::None},
        UpdateCase{"numeric_version", "1.3", manifest(R"("version":2,"minversion":"1")"), Dialog::None},
        UpdateCase{"malformed_json", "1.3", std::string(R"({"version":"2",)"), Dialog::None},
        UpdateCase{"top_level_array", "1.3", std::string(R"(["version","2"])"), Dialog::None},
        UpdateCase{"no_bytes", "1.3", std::nullopt, Dialog::None}),
    [](const auto& info) { return info.param.name; });

TEST(UpdateDialog, DeclineLogsAcceptOpensTheAddress) {
  AppFixture app;
  app.t.bundle->version = "1.3";
  app.delegate->fetchedUpdateInfo(manifest(R"("version":"1.4","minversion":"1.0")"));
  // Two calls show two alerts, since nothing tracks a dialog already on screen.
  app.delegate->fetchedUpdateInfo(manifest(R"("version":"1.4","minversion":"1.0")"));
  ASSERT_EQ(app.t.alerts->updates.size(), 2u) << "each activation shows its own dialog";

  // tap(true) taps cancel and tap(false) the other button; their effects wait for a loop turn.
  app.t.alerts->updates[0]->tap(true);
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.t.log->lines, std::vector<std::string>{"用户取消升级"});
  EXPECT_TRUE(app.t.urlOpener->opened.empty());

  app.t.alerts->updates[1]->tap(false);
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.t.urlOpener->opened, std::vector<std::string>{"http://dl.example/app"});
  EXPECT_EQ(app.t.log->lines.size(), 1u);
}

TEST(UpdateDialog, AcceptingAnAddressThatIsNoURLOpensNothing) {
  AppFixture app;
  app.t.bundle->version = "1.3";
  // With no minversion the dialog is optional, and it shows even though its url does not parse.
  app.delegate->fetchedUpdateInfo(R"({"version":"2","url":"not a url","title":"t","text":"x"})");
  ASSERT_EQ(app.t.alerts->updates.size(), 1u);
  app.t.alerts->updates[0]->tap(false);
  app.t.loop->runUntilIdle();
  EXPECT_TRUE(app.t.urlOpener->opened.empty());
}

TEST(UpdateFetch, EveryActivationFetchesOnTheGlobalQueueWithLimits) {
  AppFixture app;
  app.t.bundle->version = "1.3";
  app.launch();
  const std::string manifestURL = FNRAppDelegate::updateManifestURL();
  EXPECT_EQ(manifestURL, config::serviceOrigin() + "/update/update.json");
  // Answers are keyed by URL; a loader with no answer for a URL refuses it, which the next test
  // relies on.
  app.t.urlLoader->answers[manifestURL].data = manifest(R"("version":"1.4","minversion":"1.0")");

  app.delegate->applicationDidBecomeActive();
  EXPECT_TRUE(app.t.urlLoader->requests.empty()) << "not on the main thread";
  EXPECT_EQ(app.t.loop->pendingGlobal(), 1u);
  app.t.loop->runUntilIdle();
  ASSERT_EQ(app.t.urlLoader->requests.size(), 1u);
  const auto& request = app.t.urlLoader->requests[0];
  EXPECT_EQ(request.url, manifestURL);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.timeout, 15.0);
  // 1u << 20 caps the response at 1,048,576 bytes.
  EXPECT_EQ(request.maxResponseBytes, 1u << 20);
  EXPECT_EQ(app.t.alerts->updates.size(), 1u);

  // Declining is not remembered: the next activation asks again.
  app.t.alerts->updates[0]->tap(true);
  app.delegate->applicationDidEnterBackground();
  app.delegate->applicationDidBecomeActive();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.t.alerts->updates.size(), 2u);
}

TEST(UpdateFetch, NothingReadOrDelegateGoneMeansNothingHappens) {
  AppFixture app;
  app.launch();
  app.delegate->applicationDidBecomeActive();  // the loader refuses: nothing read
  app.t.loop->runUntilIdle();
  EXPECT_TRUE(app.t.alerts->updates.empty());
  EXPECT_TRUE(app.t.log->lines.empty()) << "an unreadable manifest is not logged";

  app.t.urlLoader->answers[FNRAppDelegate::updateManifestURL()].data = manifest(R"("version":"9")");
  app.delegate->applicationDidBecomeActive();
  std::weak_ptr<FNRAppDelegate> weak = app.delegate;
  // The delegate goes while its fetch is still queued, so nothing may keep it alive to show the
  // dialog.
  app.delegate.reset();
  app.t.loop->runUntilIdle();
  EXPECT_TRUE(weak.expired()) << "the fetch holds the delegate weakly";
  EXPECT_TRUE(app.t.alerts->updates.empty());
}

TEST(UpdateFetch, AnActivationWhileAFetchRunsStartsNoSecondOne) {
  AppFixture app;
  app.t.bundle->version = "1.3";
  app.launch();
  const std::string manifestURL = FNRAppDelegate::updateManifestURL();
  app.t.urlLoader->answers[manifestURL].data = manifest(R"("version":"1.4")");

  // Queued, not yet started.
  app.delegate->applicationDidBecomeActive();
  // The second activation finds the first fetch queued and adds none.
  app.delegate->applicationDidBecomeActive();
  EXPECT_EQ(app.t.loop->pendingGlobal(), 1u);
  // Under way: the window comes and goes while the server is slow.
  int comebacks = 0;
  // The hook runs inside the load; the counter lets only its first call send the app to the
  // background and back, and that return must not queue another fetch while this one runs.
  app.t.urlLoader->whileLoading = [&](const URLRequest&) {
    if (comebacks++ > 0) return;
    app.delegate->applicationDidEnterBackground();
    app.delegate->applicationDidBecomeActive();
  };
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.t.urlLoader->requests.size(), 1u);
  EXPECT_EQ(app.t.alerts->updates.size(), 1u);
  EXPECT_EQ(app.t.loop->pendingGlobal(), 0u);

  // Once it has ended, fetched or failed, the next activation fetches again.
  app.t.urlLoader->whileLoading = nullptr;
  // With no answers every later load fails, yet each ended fetch clears the way for the next,
  // giving two and then three requests.
  app.t.urlLoader->answers.clear();
  for (std::size_t expected : {2u, 3u}) {
    app.delegate->applicationDidBecomeActive();
    app.t.loop->runUntilIdle();
    EXPECT_EQ(app.t.urlLoader->requests.size(), expected);
  }
}

}  // namespace
}  // namespace pwk
