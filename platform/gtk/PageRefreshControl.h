#pragma once

#include "platform/View.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WidgetBacked.h"

namespace pwk::gtk {

// The refresh control of a desktop page: a band at the top of the page that
// slides in while the page refreshes, with a spinner and the control's title,
// and stays a moment after the refresh has ended so the new title can be read.
// The desktop has no pull gesture on a web page; the page's reload keys (F5,
// Ctrl+R) pull the control instead.
class PageRefreshControl : public RefreshControl, public WidgetBacked {
 public:
  PageRefreshControl();
  ~PageRefreshControl() override;

  GtkWidget* widget() const override { return GTK_WIDGET(revealer_.get()); }
  void setTitle(const std::string& title) override;
  void endRefreshing() override;
  // The user asked for a refresh: shows the band and reports like a pull.
  void pull();
  void setBandTop(double y) override;
  bool isBandShown() const;
  std::string shownTitle() const;

 private:
  static gboolean onLinger(gpointer self);
  GObjectPtr<GtkRevealer> revealer_;
  GtkWidget* spinner_ = nullptr;  // owned by the revealer
  GtkWidget* label_ = nullptr;    // owned by the revealer
  guint lingerSource_ = 0;
};

}  // namespace pwk::gtk
