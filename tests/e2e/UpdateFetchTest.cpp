// The update check of the app run on the desktop platform, against a service
// that answers its manifest slowly.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

TEST(AppUpdateFetch, ActivationsWhileAFetchRunsStartNoOther) {
  ScratchHome home;
  // Held apart so that it can go before the app does: its end cuts the slow
  // download short, and the app quits with no fetch left running.
  std::optional<test::SoupTestServer> service;
  service.emplace();
  auto& server = *service;
  server.serve("/home/", reply(200, page("Home"), "text/html; charset=utf-8"));
  // A byte every half second: still sending when the fetch's 15 s are up.
  Reply slow = reply(200, std::string(60, ' '), "application/json");
  slow.dripSeconds = 0.5;
  server.serve("/update/update.json", slow);
  auto fetches = [&] {
    auto all = server.requests();
    return std::count_if(all.begin(), all.end(),
                         [](const auto& r) { return r.path == "/update/update.json"; });
  };

  AppRun app(home, AppRun::Options{server.origin(), "online", std::nullopt});
  ASSERT_TRUE(waitFor([&] { return fetches() == 1; }));
  // The window goes and comes back: an activation each time.
  for (int i = 0; i < 3; ++i) {
    gtk_widget_hide(GTK_WIDGET(app.window().window()));
    ASSERT_TRUE(waitFor([&] { return !app.session().isActive(); })) << "hiding " << i;
    app.window().showWindow();
    ASSERT_TRUE(waitFor([&] { return app.session().isActive(); })) << "showing " << i;
  }
  EXPECT_EQ(fetches(), 1);
  service.reset();
}

}  // namespace
}  // namespace pwk::e2e
