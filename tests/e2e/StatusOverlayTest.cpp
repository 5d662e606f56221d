// The desktop status overlay: labels stacked over the app's window, on the
// real main loop's clock.
#include <gtest/gtest.h>

#include "platform/gtk/FolderBundle.h"
#include "platform/gtk/GlibDispatch.h"
#include "platform/gtk/StackWindow.h"
#include "platform/gtk/WidgetBacked.h"
#include "platform/gtk/WidgetView.h"
#include "platform/gtk/WindowStatusOverlay.h"
#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

using Texts = std::vector<std::string>;

class WindowStatus : public testing::Test {
 protected:
  void SetUp() override {
    window->showWindow();
    ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
  }

  // Overlay widgets on the window, those still fading out included.
  std::size_t widgetsOnWindow() const {
    std::size_t n = 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(window->statusLayer()));
    for (GList* c = children; c; c = c->next) {
      n += GTK_IS_REVEALER(c->data) && g_strcmp0(gtk_widget_get_name(GTK_WIDGET(c->data)), "pwk-status") == 0;
    }
    g_list_free(children);
    return n;
  }

  bool waitForTexts(const Texts& texts, double seconds = 10) {
    return waitFor([&] { return overlay->shownTexts() == texts; }, seconds);
  }

  std::shared_ptr<gtk::StackWindow> window =
      std::make_shared<gtk::StackWindow>(nullptr, std::make_shared<gtk::FolderBundle>(buildBundle()));
  std::shared_ptr<gtk::WindowStatusOverlay> overlay =
      std::make_shared<gtk::WindowStatusOverlay>(std::make_shared<gtk::GlibMainQueue>(), window);
};

TEST_F(WindowStatus, EachShowAddsOneAndEachDelayedHideTakesTheTopmostWhenItFires) {
  // The hides are the main loop's own timers: between the two, the test must
  // see the first and show one more, so they are far enough apart for a
  // loaded machine's slow turns.
  overlay->showStatusString("请稍候...", 4);
  overlay->showStatusString("登录成功", 0.3);
  EXPECT_EQ(overlay->shownTexts(), (Texts{"请稍候...", "登录成功"}));
  EXPECT_EQ(widgetsOnWindow(), 2u);

  // The short one's hide takes the topmost: itself.
  ASSERT_TRUE(waitForTexts({"请稍候..."}));
  overlay->showStatusString("later", 60);
  EXPECT_EQ(overlay->shownTexts(), (Texts{"请稍候...", "later"}));
  // The first one's hide fires while "later" is on top: "later" goes.
  ASSERT_TRUE(waitForTexts({"请稍候..."}));

  overlay->hideHUD();
  EXPECT_TRUE(overlay->shownTexts().empty());
  // Faded out, nothing is left on the window.
  EXPECT_TRUE(waitFor([&] { return widgetsOnWindow() == 0; }, 5));
  overlay->hideHUD();
  EXPECT_EQ(widgetsOnWindow(), 0u);
}

TEST_F(WindowStatus, TheTextIsOnScreenAbovePresentedScreensAndLetsClicksThrough) {
  // A screen presented over the pages, as a stand-in's sign-in screen is.
  auto screen = std::make_shared<gtk::WidgetView>(Rect{0, 0, 375, 600});
  window->presentModal(screen, false);
  overlay->showStatusString("登录失败");
  GList* children = gtk_container_get_children(GTK_CONTAINER(window->statusLayer()));
  GtkWidget* shown = GTK_WIDGET(g_list_last(children)->data);
  g_list_free(children);
  ASSERT_TRUE(GTK_IS_REVEALER(shown));
  ASSERT_TRUE(waitFor([&] { return gtk_revealer_get_child_revealed(GTK_REVEALER(shown)); }, 5));
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(shown));
  EXPECT_TRUE(gtk_widget_get_mapped(label));
  EXPECT_TRUE(gtk_overlay_get_overlay_pass_through(window->statusLayer(), shown));
  // An overlay is drawn over its layer's main child, which holds the screens.
  EXPECT_EQ(gtk_widget_get_parent(shown), GTK_WIDGET(window->statusLayer()));
  EXPECT_TRUE(
      gtk_widget_is_ancestor(gtk::widgetOf(*screen), gtk_bin_get_child(GTK_BIN(window->statusLayer()))));
  GtkAllocation a;
  gtk_widget_get_allocation(label, &a);
  EXPECT_GT(a.width, 0);
  EXPECT_GT(a.height, 0);
  // Gone after its second.
  EXPECT_TRUE(waitFor([&] { return widgetsOnWindow() == 0; }, 5));
}

}  // namespace
}  // namespace pwk::e2e
