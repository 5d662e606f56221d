#pragma once

#include <memory>

#include "platform/Bundle.h"
#include "platform/View.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WidgetBacked.h"

namespace pwk::gtk {

// A custom button: its bundle background image at the button's size, with the
// styled title over it when it has one.
class ImageButton : public Button, public WidgetBacked {
 public:
  ImageButton(Rect frame, std::shared_ptr<const Bundle> bundle);
  ~ImageButton() override;

  GtkWidget* widget() const override { return GTK_WIDGET(button_.get()); }
  void setFrame(Rect frame) override;
  void setStyle(Style style) override;
  // The title drawn over the image ("" for an image-only button).
  void setTitle(const std::string& title);

 private:
  void refreshLook();
  static void onClicked(GtkButton* button, ImageButton* self);
  std::shared_ptr<const Bundle> bundle_;
  GObjectPtr<GtkButton> button_;
  GObjectPtr<GtkCssProvider> css_;
  GtkWidget* label_ = nullptr;  // owned by the button
};

}  // namespace pwk::gtk
