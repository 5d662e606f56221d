#pragma once

#include "platform/View.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WidgetBacked.h"

namespace pwk::gtk {

// Takes a view's widget out of whatever holds it, so that releasing the parent
// widget never destroys a child that a C++ owner still holds.
void detachWidget(View& view);

// A plain view: an overlay whose base paints the background colour and whose
// subviews sit on it by their frames.
class WidgetView : public View, public WidgetBacked {
 public:
  explicit WidgetView(Rect frame);
  ~WidgetView() override;

  GtkWidget* widget() const override { return GTK_WIDGET(overlay_.get()); }
  void setFrame(Rect frame) override;
  void setBackgroundColor(Color color) override;
  void addSubview(std::shared_ptr<View> view) override;

 protected:
  void willRemoveSubview(View& subview) override { detachSubviewWidget(*this, subview); }
  void didRemoveSubview() override { screensChanged(widget()); }

 private:
  static gboolean onDraw(GtkWidget* area, cairo_t* cr, WidgetView* self);
  GObjectPtr<GtkOverlay> overlay_;
  GtkWidget* background_ = nullptr;  // owned by the overlay
};

}  // namespace pwk::gtk
