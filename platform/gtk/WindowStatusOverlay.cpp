/*
 * Shows status texts as centred, dark, rounded labels on a StackWindow's status layer, each
 * wrapped in a named GtkRevealer that crossfades. addTextOverlay stacks a new revealer on the
 * layer. hideTopmostOverlay takes the topmost revealer still set to reveal and either destroys it
 * at once or starts its fade-out, after which onChildRevealed destroys it. shownTexts reads the
 * same standing list, so a revealer that is fading out no longer counts. The window is held
 * weakly, and every entry point does nothing once it is gone.
 */
#include "platform/gtk/WindowStatusOverlay.h"

#include "platform/gtk/StackWindow.h"

namespace pwk::gtk {

namespace {

constexpr guint kFadeMilliseconds = 200;
constexpr const char* kOverlayName = "pwk-status";

// The widget name tells these revealers apart from any other overlay on the same layer.
bool isStatusOverlay(GtkWidget* widget) {
  return GTK_IS_REVEALER(widget) && g_strcmp0(gtk_widget_get_name(widget), kOverlayName) == 0;
}

// Overlays still on the layer and not on their way out, bottom to top.
std::vector<GtkWidget*> standingOverlays(GtkOverlay* layer) {
  std::vector<GtkWidget*> standing;
  GList* children = gtk_container_get_children(GTK_CONTAINER(layer));
  for (GList* c = children; c; c = c->next) {
    auto* widget = GTK_WIDGET(c->data);
    // A revealer whose reveal-child is false is fading out and is skipped, so a second hide during
    // a fade picks the next one down, not the same one again.
    if (isStatusOverlay(widget) && gtk_revealer_get_reveal_child(GTK_REVEALER(widget))) {
      standing.push_back(widget);
    }
  }
  g_list_free(children);
  return standing;
}

// The handler fires on each change of child-revealed, which also becomes true when a fade-in ends,
// so only the false case may destroy.
void onChildRevealed(GObject* revealer, GParamSpec*, gpointer) {
  // Faded out: it leaves the window.
  if (!gtk_revealer_get_child_revealed(GTK_REVEALER(revealer))) gtk_widget_destroy(GTK_WIDGET(revealer));
}

}  // namespace

WindowStatusOverlay::WindowStatusOverlay(std::shared_ptr<MainQueue> main, std::weak_ptr<StackWindow> window)
    : StatusOverlay(std::move(main)), window_(std::move(window)), css_(gtk_css_provider_new()) {
  // The -1 length reads the CSS up to its terminator, and no error is collected. The provider
  // reaches a label only when addTextOverlay adds it to that label's style context.
  gtk_css_provider_load_from_data(css_.get(),
                                  "label { background-color: rgba(0,0,0,0.8); color: white; "
                                  "border-radius: 8px; padding: 14px 20px; font-size: 15px; }",
                                  -1, nullptr);
}

WindowStatusOverlay::~WindowStatusOverlay() = default;

void WindowStatusOverlay::addTextOverlay(const std::string& text, bool animated) {
  auto window = window_.lock();
  if (!window) return;
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  // Long texts wrap at about 24 characters per line and are centred line by line.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 24);
  gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GtkWidget* revealer = gtk_revealer_new();
  gtk_widget_set_name(revealer, kOverlayName);
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  // A zero duration makes the label appear at once, without a fade.
  gtk_revealer_set_transition_duration(GTK_REVEALER(revealer), animated ? kFadeMilliseconds : 0);
  gtk_widget_set_halign(revealer, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(revealer, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(revealer), label);
  g_signal_connect(revealer, "notify::child-revealed", G_CALLBACK(onChildRevealed), nullptr);
  GtkOverlay* layer = window->statusLayer();
  gtk_overlay_add_overlay(layer, revealer);
  // A passing text: the page under it keeps taking clicks.
  gtk_overlay_set_overlay_pass_through(layer, revealer, TRUE);
  gtk_widget_show_all(revealer);
  // Reveal is set last, once the revealer is on the layer and shown, so the crossfade runs from
  // hidden to shown.
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer), TRUE);
}

void WindowStatusOverlay::hideTopmostOverlay(bool animated) {
  auto window = window_.lock();
  if (!window) return;
  auto standing = standingOverlays(window->statusLayer());
  if (standing.empty()) return;
  GtkWidget* top = standing.back();
  // Not mapped (a window not on screen yet) means no fade would ever end.
  if (!animated || !gtk_widget_get_mapped(top)) {
    gtk_widget_destroy(top);
    return;
  }
  // An overlay added without animation has a zero duration, so the duration is set again here for
  // the hide to fade.
  gtk_revealer_set_transition_duration(GTK_REVEALER(top), kFadeMilliseconds);
  gtk_revealer_set_reveal_child(GTK_REVEALER(top), FALSE);
}

std::vector<std::string> WindowStatusOverlay::shownTexts() const {
  std::vector<std::string> texts;
  auto window = window_.lock();
  if (!window) return texts;
  for (GtkWidget* revealer : standingOverlays(window->statusLayer())) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(revealer));
    // A revealer without a child gives an empty string, so the list keeps one entry per standing
    // overlay.
    texts.push_back(label ? gtk_label_get_text(GTK_LABEL(label)) : "");
  }
  return texts;
}

}  // namespace pwk::gtk
