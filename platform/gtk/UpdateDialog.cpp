#include "platform/gtk/UpdateDialog.h"

#include <algorithm>

#include "platform/gtk/StackWindow.h"

namespace pwk::gtk {

namespace {

constexpr int kPanelWidth = 270;
constexpr int kButtonWidth = 106;
constexpr int kButtonHeight = 35;
// The button row's padding at each side.
constexpr int kButtonRowPadding = 12;

std::string imageCss(const Bundle& bundle, const std::string& name, const std::string& fallbackColor) {
  auto dot = name.rfind('.');
  auto path = bundle.pathForResource(name.substr(0, dot), name.substr(dot + 1));
  if (!path) return "background-color: " + fallbackColor + ";";
  GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
  return std::string("background-image: url('") + uri.get() + "'); background-size: 100% 100%;";
}

GtkWidget* named(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  return widget;
}

}  // namespace

UpdateDialog::UpdateDialog(std::shared_ptr<StackWindow> window, std::shared_ptr<const Bundle> bundle,
                           std::shared_ptr<MainQueue> main, Texts texts, std::function<void(bool)> completion)
    : stackWindow_(window),
      bundle_(std::move(bundle)),
      main_(std::move(main)),
      texts_(std::move(texts)),
      completion_(std::move(completion)),
      panel_(retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      css_(GObjectPtr<GtkCssProvider>(gtk_css_provider_new())) {
  GtkWindow* panel = panel_.get();
  gtk_widget_set_name(GTK_WIDGET(panel), "pwk-update");
  gtk_window_set_title(panel, texts_.title.c_str());
  gtk_window_set_decorated(panel, FALSE);
  gtk_window_set_resizable(panel, FALSE);
  gtk_window_set_modal(panel, TRUE);
  gtk_window_set_type_hint(panel, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_transient_for(panel, window->window());
  gtk_window_set_position(panel, GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_skip_taskbar_hint(panel, TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(panel), kPanelWidth, -1);

  // An RGBA visual lets the panel's rounded corners show through.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(panel));
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(panel), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(panel), TRUE);
  }

  GtkWidget* column = named(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "pwk-update-panel");
  GtkWidget* title = named(gtk_label_new(texts_.title.c_str()), "pwk-update-title");
  gtk_label_set_line_wrap(GTK_LABEL(title), TRUE);
  gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);
  GtkWidget* message = named(gtk_label_new(texts_.message.c_str()), "pwk-update-message");
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 20);
  gtk_label_set_xalign(GTK_LABEL(message), 0);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_LEFT);
  // The message scrolls when the window is too short for all of it.
  message_ = GTK_LABEL(message);
  messageScroll_ = GTK_SCROLLED_WINDOW(gtk_scrolled_window_new(nullptr, nullptr));
  gtk_scrolled_window_set_policy(messageScroll_, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // The keyboard goes from button to button only.
  gtk_widget_set_can_focus(GTK_WIDGET(messageScroll_), FALSE);
  GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(viewport), message);
  gtk_container_add(GTK_CONTAINER(messageScroll_), viewport);
  GtkWidget* buttons = named(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), "pwk-update-buttons");
  gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
  cancel_ = GTK_BUTTON(named(gtk_button_new_with_label(texts_.cancelTitle.c_str()), "pwk-update-cancel"));
  other_ = GTK_BUTTON(named(gtk_button_new_with_label(texts_.otherTitle.c_str()), "pwk-update-other"));
  for (GtkButton* b : {cancel_, other_}) {
    gtk_widget_set_size_request(GTK_WIDGET(b), kButtonWidth, kButtonHeight);
    gtk_widget_set_halign(GTK_WIDGET(b), GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(buttons), GTK_WIDGET(b), TRUE, FALSE, 0);
  }
  title_ = title;
  buttons_ = buttons;
  gtk_box_pack_start(GTK_BOX(column), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(messageScroll_), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), buttons, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(panel), column);
  gtk_widget_show_all(column);

  const std::string rowSide = std::to_string(kButtonRowPadding) + "px";
  std::string css =
      "#pwk-update { background-color: transparent; }\n"
      "#pwk-update-panel { background-color: #ffffff; border-radius: 8px; }\n"
      "#pwk-update-title { color: #ffffff; font-weight: bold; font-size: 17px; padding: 10px 12px;"
      " border-radius: 8px 8px 0 0; " +
      imageCss(*bundle_, "tl_bg.png", "rgb(225,47,47)") +
      " }\n"
      "#pwk-update-message { color: rgb(134,100,57); font-size: 14px; padding: 12px 16px; " +
      imageCss(*bundle_, "txt_bg.png", "rgb(255,248,236)") +
      " }\n"
      "#pwk-update-buttons { padding: 10px " +
      rowSide + " 14px " + rowSide +
      "; }\n"
      "#pwk-update-cancel, #pwk-update-other { border: none; box-shadow: none; min-height: 0; padding: 0;"
      " border-radius: 4px; transition: none; }\n"
      "#pwk-update-cancel label, #pwk-update-other label { color: #ffffff; font-size: 17px; }\n"
      "#pwk-update-other label { font-weight: bold; }\n" +
      // The keyboard's button wears a ring on the white panel around it, and
      // at once: the theme's fades are off.
      focusRingRule({"#pwk-update-cancel", "#pwk-update-other"}, "rgb(134,100,57)") +
      "#pwk-update-cancel { " + imageCss(*bundle_, "yellow_button.png", "rgb(246,176,44)") +
      " }\n#pwk-update-other { " + imageCss(*bundle_, "red_button.png", "rgb(225,47,47)") + " }\n";
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
  std::function<void(GtkWidget*)> style = [&](GtkWidget* w) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    if (GTK_IS_CONTAINER(w)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(w));
      for (GList* c = children; c; c = c->next) style(GTK_WIDGET(c->data));
      g_list_free(children);
    }
  };
  style(GTK_WIDGET(panel));

  g_signal_connect(cancel_, "clicked", G_CALLBACK(onCancel), this);
  g_signal_connect(other_, "clicked", G_CALLBACK(onOther), this);
  g_signal_connect(panel, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(panel, "key-press-event", G_CALLBACK(onKeyPress), this);
}

UpdateDialog::~UpdateDialog() {
  followWindow(false);
  g_signal_handlers_disconnect_by_data(cancel_, this);
  g_signal_handlers_disconnect_by_data(other_, this);
  g_signal_handlers_disconnect_by_data(panel_.get(), this);
  if (shown_ && !ended_) stackWindow_->popDim();
  gtk_widget_destroy(GTK_WIDGET(panel_.get()));
}

void UpdateDialog::show(std::function<void()> onEnded) {
  onEnded_ = std::move(onEnded);
  shown_ = true;
  stackWindow_->pushDim();
  // The keyboard starts on the accept button, the one the dialog prefers (its
  // title is bold), and shows where it is before any key is pressed. Mapping
  // the panel takes the focus's visibility from the window below, so it is
  // set once the panel is up.
  gtk_window_set_focus(panel_.get(), GTK_WIDGET(other_));
  followWindow(true);
  place();
  gtk_window_present(panel_.get());
  gtk_window_set_focus_visible(panel_.get(), TRUE);
}

void UpdateDialog::hideCancelButton() {
  // The accept button keeps its place: the cancel button is made invisible
  // and inert rather than taken out of the row.
  gtk_widget_set_opacity(GTK_WIDGET(cancel_), 0);
  gtk_widget_set_sensitive(GTK_WIDGET(cancel_), FALSE);
  gtk_widget_set_can_focus(GTK_WIDGET(cancel_), FALSE);
}

bool UpdateDialog::isCancelShown() const {
  return gtk_widget_get_sensitive(GTK_WIDGET(cancel_)) && gtk_widget_get_opacity(GTK_WIDGET(cancel_)) > 0;
}

void UpdateDialog::end(bool cancelled) {
  if (ended_) return;
  if (cancelled && !isCancelShown()) return;
  ended_ = true;
  followWindow(false);
  gtk_widget_hide(GTK_WIDGET(panel_.get()));
  stackWindow_->popDim();
  // The completion runs on a later turn of the main loop, never inside the
  // button's signal, so it may show another dialog or release this one.
  main_->async([completion = completion_, cancelled] {
    if (completion) completion(cancelled);
  });
  if (auto onEnded = std::move(onEnded_)) onEnded();
}

void UpdateDialog::followWindow(bool follow) {
  GtkWidget* window = GTK_WIDGET(stackWindow_->window());
  if (follow && !follows_) {
    g_signal_connect(window, "configure-event", G_CALLBACK(onWindowConfigured), this);
  } else if (!follow && follows_) {
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(onWindowConfigured), this);
  }
  follows_ = follow;
}

gboolean UpdateDialog::onWindowConfigured(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<UpdateDialog*>(data)->place();
  return FALSE;
}

void UpdateDialog::place() {
  // The window's drawing area on the screen; before it has one, the panel is
  // centred on it as the toolkit places it.
  const auto area = stackWindow_->screenArea();
  if (!area) return;
  const int roomWidth = area->width, roomHeight = area->height;

  // The panel and its buttons keep their size while the window has room for
  // them, and shrink with a window narrower than the panel.
  const int width = std::min(kPanelWidth, roomWidth);
  const int buttonWidth = std::clamp((width - 2 * kButtonRowPadding) / 2, 0, kButtonWidth);
  for (GtkButton* b : {cancel_, other_})
    gtk_widget_set_size_request(GTK_WIDGET(b), buttonWidth, kButtonHeight);
  gtk_widget_set_size_request(GTK_WIDGET(panel_.get()), width, -1);

  // The message shows whole when the window is tall enough, and scrolls in
  // the room left between the title and the buttons when it is not.
  auto heightFor = [width](GtkWidget* w) {
    int natural = 0;
    gtk_widget_get_preferred_height_for_width(w, width, nullptr, &natural);
    return natural;
  };
  const int title = heightFor(title_), buttons = heightFor(buttons_);
  const int message = std::clamp(roomHeight - title - buttons, 0, heightFor(GTK_WIDGET(message_)));
  gtk_widget_set_size_request(GTK_WIDGET(messageScroll_), -1, message);
  const int height = heightFor(GTK_WIDGET(panel_.get()));

  StackWindow::centre(panel_.get(), *area, width, height);
}

void UpdateDialog::onCancel(GtkButton*, gpointer data) {
  auto* self = static_cast<UpdateDialog*>(data);
  auto keep = self->shared_from_this();
  self->end(true);
}

void UpdateDialog::onOther(GtkButton*, gpointer data) {
  auto* self = static_cast<UpdateDialog*>(data);
  auto keep = self->shared_from_this();
  self->end(false);
}

gboolean UpdateDialog::onDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

gboolean UpdateDialog::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  // Escape is the cancel button's key; without that button (a forced
  // upgrade) it does nothing.
  auto* self = static_cast<UpdateDialog*>(data);
  auto keep = self->shared_from_this();
  if (self->isCancelShown()) gtk_button_clicked(self->cancel_);
  return TRUE;
}

}  // namespace pwk::gtk
