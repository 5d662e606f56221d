#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/Bundle.h"
#include "platform/NavigationBar.h"
#include "platform/View.h"
#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

// The navigation bar: a header bar inside the window (not its title bar, so the
// window manager keeps its own frame while the app hides and shows the bar),
// styled by one CSS provider from the look the app sets.
class HeaderNavigationBar : public NavigationBar {
 public:
  explicit HeaderNavigationBar(std::shared_ptr<const Bundle> bundle);
  ~HeaderNavigationBar() override;

  GtkWidget* widget() const { return GTK_WIDGET(bar_.get()); }
  GtkLabel* titleLabel() const { return GTK_LABEL(title_); }

  bool respondsToBarTintColor() const override { return true; }
  void setBarTintColor(Color color) override;
  void setTranslucent(bool translucent) override;
  void setTitleTextAttributes(const TitleTextAttributes& attributes) override;
  void setBackgroundImage(const std::string& imageName) override;
  void setAppearanceTintColor(Color color) override;

  void setTitle(const std::string& title);
  std::string title() const;
  // The view shown at the bar's left, in place of any earlier one.
  void setLeftView(std::shared_ptr<View> view);
  std::shared_ptr<View> leftView() const { return left_; }

 private:
  void restyle();
  std::shared_ptr<const Bundle> bundle_;
  GObjectPtr<GtkHeaderBar> bar_;
  GtkWidget* title_ = nullptr;  // owned by the bar
  GObjectPtr<GtkCssProvider> css_;
  // What css_ holds now.
  std::string cssText_;
  std::shared_ptr<View> left_;
  std::optional<Color> barTint_;
  std::optional<Color> appearanceTint_;
  std::optional<TitleTextAttributes> titleAttributes_;
  std::string backgroundImage_;
  bool translucent_ = true;
};

}  // namespace pwk::gtk
