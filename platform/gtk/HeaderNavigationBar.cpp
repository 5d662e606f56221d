#include "platform/gtk/HeaderNavigationBar.h"

#include <cmath>

#include "platform/gtk/WidgetBacked.h"
#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

HeaderNavigationBar::HeaderNavigationBar(std::shared_ptr<const Bundle> bundle)
    : bundle_(std::move(bundle)),
      bar_(retain(GTK_HEADER_BAR(gtk_header_bar_new()))),
      css_(GObjectPtr<GtkCssProvider>(gtk_css_provider_new())) {
  gtk_widget_set_name(widget(), "pwk-navigation-bar");
  gtk_header_bar_set_show_close_button(bar_.get(), FALSE);
  // A label of our own as the title, so its font and colour follow our CSS.
  title_ = gtk_label_new("");
  gtk_widget_set_name(title_, "pwk-navigation-title");
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  gtk_header_bar_set_custom_title(bar_.get(), title_);
  gtk_widget_show(title_);
  // One provider for the whole screen: the bar's children (title, buttons)
  // must see the same rules as the bar.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  restyle();
  gtk_widget_show(widget());
}

HeaderNavigationBar::~HeaderNavigationBar() {
  if (auto* screen = gdk_screen_get_default()) {
    gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(css_.get()));
  }
  if (left_) detachWidget(*left_);
}

void HeaderNavigationBar::setBarTintColor(Color color) {
  barTint_ = color;
  restyle();
}

void HeaderNavigationBar::setTranslucent(bool translucent) {
  // Header bars are always opaque; kept for whoever asks.
  translucent_ = translucent;
}

void HeaderNavigationBar::setTitleTextAttributes(const TitleTextAttributes& attributes) {
  titleAttributes_ = attributes;
  restyle();
}

void HeaderNavigationBar::setBackgroundImage(const std::string& imageName) {
  backgroundImage_ = imageName;
  restyle();
}

void HeaderNavigationBar::setAppearanceTintColor(Color color) {
  appearanceTint_ = color;
  restyle();
}

void HeaderNavigationBar::setTitle(const std::string& title) {
  gtk_label_set_text(GTK_LABEL(title_), title.c_str());
}

std::string HeaderNavigationBar::title() const { return gtk_label_get_text(GTK_LABEL(title_)); }

void HeaderNavigationBar::setLeftView(std::shared_ptr<View> view) {
  if (view == left_) return;
  if (left_) detachWidget(*left_);
  left_ = std::move(view);
  if (!left_) return;
  if (GtkWidget* w = widgetOf(*left_)) {
    if (GtkWidget* parent = gtk_widget_get_parent(w)) gtk_container_remove(GTK_CONTAINER(parent), w);
    gtk_widget_set_valign(w, GTK_ALIGN_CENTER);
    gtk_header_bar_pack_start(bar_.get(), w);
    gtk_widget_show(w);
  }
}

void HeaderNavigationBar::restyle() {
  std::string css = "#pwk-navigation-bar { min-height: 44px; padding: 0 8px; border: none; box-shadow: none;";
  // The tint wins over the image, as it does where the bar takes both.
  if (barTint_) {
    css += " background-image: none; background-color: " + cssColor(*barTint_) + ";";
  } else if (!backgroundImage_.empty()) {
    auto dot = backgroundImage_.rfind('.');
    auto path = dot == std::string::npos ? bundle_->pathForResource(backgroundImage_, "")
                                         : bundle_->pathForResource(backgroundImage_.substr(0, dot),
                                                                    backgroundImage_.substr(dot + 1));
    if (path) {
      GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
      css += std::string(" background-image: url('") + uri.get() + "'); background-size: 100% 100%;";
    }
  }
  css += " }\n#pwk-navigation-title {";
  if (titleAttributes_) {
    if (!titleAttributes_->fontName.empty())
      css += " font-family: \"" + titleAttributes_->fontName + "\", sans-serif;";
    if (titleAttributes_->fontSize > 0) {
      css +=
          " font-size: " + std::to_string(static_cast<int>(std::lround(titleAttributes_->fontSize))) + "px;";
    }
    css += " color: " + cssColor(titleAttributes_->textColor) + ";";
  }
  css += " }\n";
  if (appearanceTint_) css += "#pwk-navigation-bar button { color: " + cssColor(*appearanceTint_) + "; }\n";
  // The title's colour is the one the app picked to read on the bar.
  css += focusRingRule({"#pwk-navigation-bar button"},
                       titleAttributes_ ? cssColor(titleAttributes_->textColor) : "currentColor");
  // Every page sets the same look as it loads. The provider serves the whole
  // screen: loading it restyles every widget of the window, the pages under
  // the top one included, so the same rules are not loaded again.
  if (css == cssText_) return;
  cssText_ = css;
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
}

}  // namespace pwk::gtk
