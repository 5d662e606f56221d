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

// Each page sets the bar's look as it loads, most often the look it already
// has. The bar's rules serve the whole screen, and each load of them has GTK
// match every widget of the window again, every page on the stack among them.
TEST(StackWindowPages, TheSameBarLookAgainLoadsNoRules) {
  gtk::StackWindow window(nullptr, std::make_shared<gtk::FolderBundle>(buildBundle()));
  // A style provider announces each load of new rules with this signal; the
  // screen's styles are matched again on each.
  const guint loaded = g_signal_lookup("-gtk-private-changed", GTK_TYPE_CSS_PROVIDER);
  ASSERT_NE(loaded, 0u);
  int loads = 0;
  const gulong hook = g_signal_add_emission_hook(
      loaded, 0,
      +[](GSignalInvocationHint*, guint, const GValue* params, gpointer n) -> gboolean {
        if (GTK_IS_CSS_PROVIDER(g_value_get_object(&params[0]))) ++*static_cast<int*>(n);
        return TRUE;
      },
      &loads, nullptr);

  window.bar().setBarTintColor(Color::red_());
  window.bar().setAppearanceTintColor(Color::white());
  EXPECT_EQ(loads, 2);

  loads = 0;
  window.bar().setBarTintColor(Color::red_());
  window.bar().setAppearanceTintColor(Color::white());
  EXPECT_EQ(loads, 0);

  window.bar().setBarTintColor(Color::lightGray());
  EXPECT_EQ(loads, 1);
  g_signal_remove_emission_hook(loaded, hook);
}

}  // namespace
}  // namespace pwk::e2e
