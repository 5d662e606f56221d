// The stand-in screen on the desktop, the way a person meets it: presented
// over the app's window or laid over a page, read, and left with its button,
// Escape or Enter.
#include <gtest/gtest.h>

#include "app/FNRAppDelegate.h"
#include "platform/NavigationController.h"
#include "standins/StandInScreen.h"
#include "tests/e2e/E2EHarness.h"
#include "web/PWKWebViewController.h"

namespace pwk::e2e {
namespace {

const std::string kHome =
    page("Home", "<h1 id='fennrigo_apptitle'>首页</h1><a id='page2' href='/page2/'>page 2</a>");

StandInContent content() {
  return {"示例积分墙 <测试>",
          {"用户 ID：u-42", "安装 示例应用 A，得 100 积分"},
          {{"offer-1", "试玩", StandInAction::Key::Enter}, {"close", "关闭", StandInAction::Key::Escape}}};
}

GtkAllocation allocationOf(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return a;
}

class StandInLayer : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, kHome, "text/html; charset=utf-8"));
    server.serve("/page2/", reply(200, page("第二页"), "text/html; charset=utf-8"));
    app = std::make_unique<AppRun>(home, AppRun::Options{server.origin(), "online", std::nullopt});
    ASSERT_TRUE(app->waitForDocument("/home/"));
    screen =
        std::make_shared<StandInScreen>(content(), [this](const std::string& id) { chosen.push_back(id); });
  }
  void TearDown() override {
    screen.reset();
    app.reset();
  }

  std::shared_ptr<NavigationController> navigation() {
    return std::static_pointer_cast<FNRAppDelegate>(app->session().delegate())->mainNavigation();
  }
  gtk::DesktopWebView& screenWeb() { return static_cast<gtk::DesktopWebView&>(*screen->webView()); }
  GtkWidget* screenWidget() { return screenWeb().widget(); }
  // The stand-in's page has loaded and drawn its buttons.
  bool waitForScreenPage() {
    return waitFor([&] {
      if (!gtk_widget_get_mapped(GTK_WIDGET(screenWeb().engineView()))) return false;
      return evaluate(screenWeb(), "String(document.querySelectorAll('nav a').length)") == "2";
    });
  }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<AppRun> app;
  std::shared_ptr<StandInScreen> screen;
  std::vector<std::string> chosen;
};

// Presented, it covers the whole window, bar included, takes the keyboard,
// and its keys end in the screen's actions; taken off, it goes and the page
// below comes on screen again.
TEST_F(StandInLayer, PresentedScreenCoversTheWindowAndItsKeysAct) {
  auto root = app->rootPage();
  navigation()->setNavigationBarHidden(false, false);
  root->setVcDuomob(app->session().platform().walls().factory->makeDomobOfferWall("p", "u"));
  root->presentViewController(screen, true, nullptr);
  ASSERT_TRUE(waitForScreenPage());
  EXPECT_EQ(app->window().modalCount(), 1u);
  EXPECT_EQ(evaluate(screenWeb(), "document.title"), "示例积分墙 <测试>");

  GtkWidget* window = GTK_WIDGET(app->window().window());
  ASSERT_TRUE(waitFor([&] {
    auto a = allocationOf(screenWidget());
    return a.width == gtk_widget_get_allocated_width(window) &&
           a.height == gtk_widget_get_allocated_height(window);
  })) << "the layer covers the whole window";
  EXPECT_EQ(shownStandIns(window), (std::vector<WebKitWebView*>{screenWeb().engineView()}));
  EXPECT_EQ(gtk_window_get_focus(app->window().window()), GTK_WIDGET(screenWeb().engineView()))
      << "its keys work without a click";

  pressKey(GTK_WIDGET(screenWeb().engineView()), GDK_KEY_Return);
  ASSERT_TRUE(waitFor([&] { return chosen.size() == 1; }));
  EXPECT_EQ(chosen[0], "offer-1");
  pressKey(GTK_WIDGET(screenWeb().engineView()), GDK_KEY_Escape);
  ASSERT_TRUE(waitFor([&] { return chosen.size() == 2; }));
  EXPECT_EQ(chosen[1], "close");

  screen->withdrawFromPresentation(true);
  ASSERT_TRUE(waitFor([&] { return gtk_widget_get_parent(screenWidget()) == nullptr; })) << "the layer goes";
  EXPECT_EQ(app->window().modalCount(), 0u);
  EXPECT_FALSE(gtk_widget_is_ancestor(screenWidget(), window));
  EXPECT_TRUE(shownStandIns(window).empty());
  EXPECT_EQ(root->vcDuomob(), nullptr) << "the page came on screen again";
  EXPECT_FALSE(app->window().isBarShown()) << "and its own bar rule applies";
}

// Laid over a page's view at a frame, on both page layouts (the root page's
// plain view and a pushed page's web view); a full-size frame follows the window.
TEST_F(StandInLayer, ScreenLaidOverAPageSitsAtItsFrameAndLeavesWhenRemoved) {
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed page" : "root page");
    if (pushed) {
      app->tap("#page2");
      ASSERT_TRUE(waitFor([&] { return navigation()->viewControllers().size() == 2; }));
      ASSERT_TRUE(app->waitForDocument("/page2/"));
    }
    auto view = navigation()->topViewController()->view();
    screen->view()->setFrame({20, 70, 270, 300});
    view->addSubview(screen->view());
    ASSERT_TRUE(waitForScreenPage());
    GtkWidget* pageWidget = gtk::widgetOf(*view);
    ASSERT_TRUE(gtk_widget_is_ancestor(screenWidget(), pageWidget));
    int x = -1, y = -1;
    ASSERT_TRUE(waitFor([&] {
      auto a = allocationOf(screenWidget());
      return gtk_widget_translate_coordinates(screenWidget(), pageWidget, 0, 0, &x, &y) && x == 20 &&
             y == 70 && a.width == 270 && a.height == 300;
    })) << "at its frame over the page: "
        << x << "," << y << " " << allocationOf(screenWidget()).width << "x"
        << allocationOf(screenWidget()).height;

    if (!pushed) {
      // A frame meant for a bigger screen (a tablet's interstitial) is kept
      // inside the window, so that all of it, its close button too, is in reach.
      screen->view()->setFrame({80, 260, 540, 600});
      const int pageWidth = allocationOf(pageWidget).width, pageHeight = allocationOf(pageWidget).height;
      ASSERT_LT(pageWidth, 540);
      ASSERT_TRUE(waitFor([&] {
        auto a = allocationOf(screenWidget());
        return gtk_widget_translate_coordinates(screenWidget(), pageWidget, 0, 0, &x, &y) && x == 0 &&
               y == pageHeight - 600 && a.width == pageWidth && a.height == 600;
      })) << x
          << "," << y << " " << allocationOf(screenWidget()).width << "x"
          << allocationOf(screenWidget()).height;
    }

    GtkWindow* window = app->window().window();
    EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(screenWeb().engineView())) << "it takes the keyboard";
    pressKey(GTK_WIDGET(screenWeb().engineView()), GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return chosen.size() == (pushed ? 2u : 1u); }));

    screen->view()->removeFromSuperview();
    EXPECT_EQ(gtk_widget_get_parent(screenWidget()), nullptr);
    EXPECT_EQ(screen->view()->superview(), nullptr);
    ASSERT_TRUE(gtk_window_get_focus(window));
    EXPECT_TRUE(gtk_widget_is_ancestor(gtk_window_get_focus(window), pageWidget))
        << "the keyboard goes back to the page";
  }

  // Full size: it spans the page as the page does the window.
  auto top = navigation()->topViewController()->view();
  screen->view()->setFrame(top->frame());
  top->addSubview(screen->view());
  gtk_window_resize(app->window().window(), 500, 800);
  ASSERT_TRUE(waitFor([&] {
    auto a = allocationOf(screenWidget());
    return a.width == allocationOf(gtk::widgetOf(*top)).width && a.width >= 500;
  }));
  // The click's script may answer before the action it starts has run, and
  // two closes are already in: only the third shows that the click acted.
  clickElement(screenWeb(), "nav a[href='standin-action:close']");
  ASSERT_TRUE(waitFor([&] { return chosen.size() == 3; })) << chosen.size() << " closes";
  EXPECT_EQ(chosen, (std::vector<std::string>{"close", "close", "close"}));
}

// Screens come and go all the time, so the next one takes the engine view the
// last one left; its page cannot go back into the screen before it.
TEST_F(StandInLayer, TheNextScreenReusesTheEngineViewButNotItsHistory) {
  auto root = app->rootPage();
  root->presentViewController(screen, false, nullptr);
  ASSERT_TRUE(waitForScreenPage());
  // Held so that the address stays meaningful whether or not it is reused.
  gtk::GObjectPtr<WebKitWebView> first = gtk::retain(screenWeb().engineView());
  screen->withdrawFromPresentation(false);
  ASSERT_TRUE(waitFor([&] { return app->window().modalCount() == 0; }));
  screen.reset();
  ASSERT_TRUE(waitFor([&] {
    return !webkit_web_view_is_loading(first.get()) &&
           g_strcmp0(webkit_web_view_get_uri(first.get()), "about:blank") == 0;
  })) << "the engine view was emptied for the next screen";

  screen = std::make_shared<StandInScreen>(
      StandInContent{"第二个", {"用户 ID：u-43"}, {{"close", "关闭", StandInAction::Key::Escape}}},
      [this](const std::string& id) { chosen.push_back(id); });
  root->presentViewController(screen, false, nullptr);
  ASSERT_TRUE(waitFor([&] { return evaluate(screenWeb(), "document.title") == "第二个"; }));
  EXPECT_EQ(screenWeb().engineView(), first.get()) << "no new engine view for the second screen";
  evaluate(screenWeb(), "history.back(); ''");
  EXPECT_FALSE(waitFor([&] { return evaluate(screenWeb(), "document.title") != "第二个"; }, 1.5))
      << "went back to " << evaluate(screenWeb(), "document.title");
  pressKey(GTK_WIDGET(screenWeb().engineView()), GDK_KEY_Escape);
  ASSERT_TRUE(waitFor([&] { return chosen.size() == 1; })) << "and its own page still acts";
  EXPECT_EQ(chosen[0], "close");
}

// A screen presented over another since stays, with the keyboard, when the
// one below it goes.
TEST_F(StandInLayer, DismissingALowerScreenLeavesTheOneAboveIt) {
  app->rootPage()->presentViewController(screen, false, nullptr);
  ASSERT_TRUE(waitForScreenPage());
  auto above = std::make_shared<StandInScreen>(
      StandInContent{"上面", {}, {{"close", "关闭", StandInAction::Key::Escape}}},
      [this](const std::string& id) { chosen.push_back("above " + id); });
  navigation()->presentViewController(above, false, nullptr);
  auto& aboveWeb = static_cast<gtk::DesktopWebView&>(*above->webView());
  // Whole, so that its keys work.
  ASSERT_TRUE(
      waitFor([&] { return evaluate(aboveWeb, "document.readyState + document.title") == "complete上面"; }));
  ASSERT_EQ(app->window().modalCount(), 2u);

  screen->withdrawFromPresentation(false);
  ASSERT_TRUE(waitFor([&] { return gtk_widget_get_parent(screenWidget()) == nullptr; }))
      << "the lower one goes";
  EXPECT_EQ(app->window().modalCount(), 1u);
  EXPECT_EQ(app->window().topModal(), above->view());
  EXPECT_EQ(shownStandIns(GTK_WIDGET(app->window().window())),
            (std::vector<WebKitWebView*>{aboveWeb.engineView()}));
  EXPECT_EQ(gtk_window_get_focus(app->window().window()), GTK_WIDGET(aboveWeb.engineView()));
  pressKey(GTK_WIDGET(aboveWeb.engineView()), GDK_KEY_Escape);
  EXPECT_TRUE(waitFor([&] { return chosen == std::vector<std::string>{"above close"}; }));
  above->withdrawFromPresentation(false);
  EXPECT_TRUE(waitFor([&] { return app->window().modalCount() == 0; }));
}

TEST_F(StandInLayer, OrientationFollowsTheWindowsShape) {
  auto device = app->session().process().platform().device;
  struct Case {
    int width, height;
    InterfaceOrientation orientation;
  } cases[] = {{375, 711, InterfaceOrientation::Portrait},
               {900, 600, InterfaceOrientation::LandscapeRight},
               {640, 640, InterfaceOrientation::LandscapeRight}};
  for (const auto& c : cases) {
    gtk_window_resize(app->window().window(), c.width, c.height);
    ASSERT_TRUE(waitFor([&] {
      auto size = app->window().contentSize();
      return size.width == c.width && size.height == c.height;
    })) << c.width
        << "x" << c.height;
    EXPECT_EQ(device->interfaceOrientation(), c.orientation) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace pwk::e2e
