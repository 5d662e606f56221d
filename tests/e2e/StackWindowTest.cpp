// The app's window and its stack of pages, on the real toolkit.
#include <gtest/gtest.h>

#include "platform/gtk/FolderBundle.h"
#include "platform/gtk/StackWindow.h"
#include "platform/gtk/WidgetBacked.h"
#include "platform/gtk/WidgetView.h"
#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

int minimumWidth(GtkWidget* widget) {
  int minimum = 0;
  gtk_widget_get_preferred_width(widget, &minimum, nullptr);
  return minimum;
}

// Pages pile up under the top one; each layout of the window must not measure
// them all again.
TEST(StackWindowPages, OnlyThePageOnTopIsMeasured) {
  gtk::StackWindow window(nullptr, std::make_shared<gtk::FolderBundle>(buildBundle()));
  window.showWindow();
  ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.window())); }));
  const Rect screen{0, 0, gtk::StackWindow::kDefaultWidth, gtk::StackWindow::kDefaultHeight};
  constexpr int kWide = 3 * gtk::StackWindow::kDefaultWidth;

  auto wide = std::make_shared<gtk::WidgetView>(screen);
  gtk_widget_set_size_request(gtk::widgetOf(*wide), kWide, -1);
  window.pushPage(wide, false);
  ASSERT_GE(minimumWidth(GTK_WIDGET(window.window())), kWide);

  window.pushPage(std::make_shared<gtk::WidgetView>(screen), false);
  EXPECT_LT(minimumWidth(GTK_WIDGET(window.window())), kWide);

  window.popPage(false);
  EXPECT_GE(minimumWidth(GTK_WIDGET(window.window())), kWide);
}

}  // namespace
}  // namespace pwk::e2e
