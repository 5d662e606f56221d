/*
 * Builds a flat GTK button that draws itself from a CSS provider of its own. The provider sits one
 * step above application priority on the button's style context, so its rules win over
 * application-wide ones for the same properties. The frame becomes the widget's size request,
 * every style change rebuilds the whole CSS, and a click sends the button's action.
 */
#include "platform/gtk/ImageButton.h"

#include <cmath>

#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

ImageButton::ImageButton(Rect frame, std::shared_ptr<const Bundle> bundle)
    : Button(frame),
      bundle_(std::move(bundle)),
      button_(retain(GTK_BUTTON(gtk_button_new()))),
      css_(GObjectPtr<GtkCssProvider>(gtk_css_provider_new())) {
  gtk_button_set_relief(button_.get(), GTK_RELIEF_NONE);
  gtk_widget_set_name(widget(), "pwk-image-button");
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  label_ = gtk_label_new("");
  gtk_container_add(GTK_CONTAINER(button_.get()), label_);
  gtk_widget_show(label_);
  // The button itself is the signal's data, and the destructor disconnects by that same pointer.
  g_signal_connect(button_.get(), "clicked", G_CALLBACK(onClicked), this);
  setFrame(frame);
  refreshLook();
  gtk_widget_show(widget());
}

ImageButton::~ImageButton() {
  g_signal_handlers_disconnect_by_data(button_.get(), this);
  detachWidget(*this);
}

void ImageButton::onClicked(GtkButton*, ImageButton* self) {
  // The action may release the page that holds this button.
  auto keep = self->shared_from_this();
  self->sendAction();
}

void ImageButton::setFrame(Rect frame) {
  Button::setFrame(frame);
  // Sizes round to whole pixels: a 43.6 by 30.2 frame asks for 44 by 30.
  gtk_widget_set_size_request(widget(), static_cast<int>(std::lround(frame.width)),
                              static_cast<int>(std::lround(frame.height)));
}

void ImageButton::setStyle(Style style) {
  Button::setStyle(std::move(style));
  refreshLook();
}

void ImageButton::setTitle(const std::string& title) { gtk_label_set_text(GTK_LABEL(label_), title.c_str()); }

void ImageButton::refreshLook() {
  const auto& s = style();
  std::string css =
      "#pwk-image-button { padding: 0; margin: 0; border: none; box-shadow: none; min-height: 0;"
      " min-width: 0; background-color: transparent;";
  if (!s.backgroundImage.empty()) {
    // The name splits at its last dot, so "back.btn.png" looks up "back.btn" of type "png". A name
    // with no dot gets an empty type, and a name that is not found leaves no image.
    auto dot = s.backgroundImage.rfind('.');
    auto path = dot == std::string::npos ? bundle_->pathForResource(s.backgroundImage, "")
                                         : bundle_->pathForResource(s.backgroundImage.substr(0, dot),
                                                                    s.backgroundImage.substr(dot + 1));
    if (path) {
      GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
      css += std::string(" background-image: url('") + uri.get() +
             "'); background-size: 100% 100%;"
             " background-repeat: no-repeat;";
    }
  }
  css += " }\n#pwk-image-button label { color: " + cssColor(s.titleColor) + ";";
  // The size is truncated, so 15.7 gives 15px; zero or less sets no size.
  if (s.titleFontSize > 0) css += " font-size: " + std::to_string(static_cast<int>(s.titleFontSize)) + "px;";
  css += " }\n";
  // Loading replaces every rule the provider held before.
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
}

}  // namespace pwk::gtk
