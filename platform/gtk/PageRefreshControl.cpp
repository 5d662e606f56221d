/*
 * Builds and drives the sliding band of a page's refresh control: a revealer holding a box with a
 * spinner and a title label, styled by its own CSS. pull shows the band and starts the spinner
 * before reporting the pull. endRefreshing stops the spinner and, when the band is shown, arms a
 * timer that hides it later. lingerSource_ is zero whenever no timer is pending, so pull,
 * endRefreshing and the destructor can cancel or skip it.
 */
#include "platform/gtk/PageRefreshControl.h"

#include <cmath>

#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

namespace {
// How long the band stays after a refresh ends before onLinger hides it.
constexpr guint kLingerMilliseconds = 1500;
}

PageRefreshControl::PageRefreshControl() : revealer_(retain(GTK_REVEALER(gtk_revealer_new()))) {
  gtk_revealer_set_transition_type(revealer_.get(), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  GtkWidget* band = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_name(band, "pwk-refresh-band");
  gtk_widget_set_halign(band, GTK_ALIGN_FILL);
  gtk_widget_set_size_request(band, -1, 40);
  spinner_ = gtk_spinner_new();
  label_ = gtk_label_new("");
  gtk_widget_set_hexpand(label_, TRUE);
  gtk_widget_set_halign(spinner_, GTK_ALIGN_END);
  gtk_box_pack_start(GTK_BOX(band), spinner_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(band), label_, TRUE, TRUE, 0);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(),
                                  "#pwk-refresh-band { background-color: rgba(240,240,240,0.95);"
                                  " color: #555; font-size: 13px; }",
                                  -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(band), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_container_add(GTK_CONTAINER(revealer_.get()), band);
  gtk_widget_show_all(band);
  // The band fills the page's width at its top; setBandTop moves it down with a top margin.
  gtk_widget_set_halign(widget(), GTK_ALIGN_FILL);
  gtk_widget_set_valign(widget(), GTK_ALIGN_START);
  gtk_widget_show(widget());
}

PageRefreshControl::~PageRefreshControl() {
  // A pending timer holds a raw pointer to this control, so it must go first.
  if (lingerSource_) g_source_remove(lingerSource_);
  detachWidget(*this);
}

void PageRefreshControl::setTitle(const std::string& title) {
  RefreshControl::setTitle(title);
  gtk_label_set_text(GTK_LABEL(label_), title.c_str());
}

void PageRefreshControl::pull() {
  // A new pull cancels a pending hide, so the band stays while the new refresh runs.
  if (lingerSource_) {
    g_source_remove(lingerSource_);
    lingerSource_ = 0;
  }
  gtk_spinner_start(GTK_SPINNER(spinner_));
  gtk_widget_show(spinner_);
  gtk_revealer_set_reveal_child(revealer_.get(), TRUE);
  // The action may release the page, and with it this control.
  auto keep = shared_from_this();
  userPulled();
}

void PageRefreshControl::setBandTop(double y) {
  RefreshControl::setBandTop(y);
  // Rounded to whole pixels: 12.6 gives a margin of 13.
  gtk_widget_set_margin_top(widget(), static_cast<int>(std::lround(y)));
}

void PageRefreshControl::endRefreshing() {
  RefreshControl::endRefreshing();
  gtk_spinner_stop(GTK_SPINNER(spinner_));
  gtk_widget_hide(spinner_);
  // A hidden band needs no timer, and a pending one is not restarted, so repeated ends do not
  // stretch the linger.
  if (!gtk_revealer_get_reveal_child(revealer_.get()) || lingerSource_) return;
  lingerSource_ = g_timeout_add(kLingerMilliseconds, onLinger, this);
}

gboolean PageRefreshControl::onLinger(gpointer data) {
  auto* self = static_cast<PageRefreshControl*>(data);
  // Cleared because returning G_SOURCE_REMOVE ends the source; the id must not be removed again.
  self->lingerSource_ = 0;
  gtk_revealer_set_reveal_child(self->revealer_.get(), FALSE);
  return G_SOURCE_REMOVE;
}

bool PageRefreshControl::isBandShown() const { return gtk_revealer_get_reveal_child(revealer_.get()); }

std::string PageRefreshControl::shownTitle() const { return gtk_label_get_text(GTK_LABEL(label_)); }

}  // namespace pwk::gtk
