#include "platform/gtk/StackWindow.h"

#include <algorithm>
#include <string>

#include "platform/KeyboardFocus.h"
#include "platform/WebView.h"
#include "platform/gtk/DesktopWebView.h"
#include "platform/gtk/WidgetBacked.h"
#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

namespace {
constexpr guint kSlideMilliseconds = 250;
constexpr guint kBarMilliseconds = 200;
constexpr guint kModalMilliseconds = 300;
// The pointer's "back" side button, as the X server numbers it.
constexpr guint kPointerBackButton = 8;

}  // namespace

StackWindow::StackWindow(GtkApplication* app, std::shared_ptr<const Bundle> bundle)
    : window_(retain(GTK_WINDOW(g_object_new(GTK_TYPE_APPLICATION_WINDOW, "application", app, nullptr)))),
      bar_(std::move(bundle)),
      css_(GObjectPtr<GtkCssProvider>(gtk_css_provider_new())) {
  gtk_window_set_title(window_.get(), "Pellowick");
  gtk_window_set_default_size(window_.get(), kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(window_.get(), TRUE);
  gtk_widget_set_name(GTK_WIDGET(window_.get()), "pwk-window");
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_.get())),
                                 GTK_STYLE_PROVIDER(css_.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  barRevealer_ = GTK_REVEALER(gtk_revealer_new());
  gtk_revealer_set_transition_type(barRevealer_, GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  gtk_revealer_set_reveal_child(barRevealer_, TRUE);
  gtk_container_add(GTK_CONTAINER(barRevealer_), bar_.widget());
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(barRevealer_), FALSE, FALSE, 0);

  GtkWidget* content = gtk_overlay_new();
  stack_ = GTK_STACK(gtk_stack_new());
  gtk_stack_set_transition_duration(stack_, kSlideMilliseconds);
  // A homogeneous stack measures every page at each layout of the window;
  // the pages under the top one are neither drawn nor given room.
  gtk_stack_set_homogeneous(stack_, FALSE);
  gtk_container_add(GTK_CONTAINER(content), GTK_WIDGET(stack_));
  dim_ = gtk_event_box_new();
  gtk_widget_set_name(dim_, "pwk-dim");
  GObjectPtr<GtkCssProvider> dimCss(gtk_css_provider_new());
  gtk_css_provider_load_from_data(dimCss.get(), "#pwk-dim { background-color: rgba(0,0,0,0.25); }", -1,
                                  nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(dim_), GTK_STYLE_PROVIDER(dimCss.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_set_no_show_all(dim_, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(content), dim_);
  gtk_box_pack_start(GTK_BOX(column), content, TRUE, TRUE, 0);
  root_ = GTK_OVERLAY(gtk_overlay_new());
  gtk_container_add(GTK_CONTAINER(root_), column);
  // Status texts lie above everything, presented screens included.
  statusLayer_ = GTK_OVERLAY(gtk_overlay_new());
  gtk_container_add(GTK_CONTAINER(statusLayer_), GTK_WIDGET(root_));
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(statusLayer_));
  gtk_widget_show_all(GTK_WIDGET(statusLayer_));
  g_signal_connect(stack_, "notify::transition-running", G_CALLBACK(onTransitionRunning), this);
  g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(onKeyPress), this);
  // In the capture phase, so that a page's engine, which takes every press
  // over it, does not swallow the back button first.
  backPress_.reset(gtk_gesture_multi_press_new(GTK_WIDGET(window_.get())));
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(backPress_.get()), kPointerBackButton);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(backPress_.get()), GTK_PHASE_CAPTURE);
  g_signal_connect(backPress_.get(), "pressed", G_CALLBACK(onBackPressed), this);
  g_signal_connect(backPress_.get(), "released", G_CALLBACK(onBackReleased), this);
  setKeyboardKeeper(window_.get(), this);
}

StackWindow::~StackWindow() {
  setKeyboardKeeper(window_.get(), nullptr);
  g_signal_handlers_disconnect_by_data(stack_, this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(backPress_.get(), this);
  if (backSource_) g_source_remove(backSource_);
  backPress_.reset();
  for (auto* modals : {&modals_, &leavingModals_}) {
    for (auto& modal : *modals) {
      g_signal_handlers_disconnect_by_data(modal.layer, this);
      detachWidget(*modal.view);
    }
  }
  for (auto& page : leaving_) detachWidget(*page);
  for (auto& page : pages_) detachWidget(*page);
  bar_.setLeftView(nullptr);
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

Rect StackWindow::contentSize() const {
  int width = kDefaultWidth, height = kDefaultHeight;
  gtk_window_get_size(window_.get(), &width, &height);
  return {0, 0, static_cast<double>(width), static_cast<double>(height)};
}

std::optional<GdkRectangle> StackWindow::screenArea() const {
  GdkWindow* area = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (!area || !gdk_window_is_visible(area)) return std::nullopt;
  GdkRectangle rect{};
  gdk_window_get_origin(area, &rect.x, &rect.y);
  rect.width = gdk_window_get_width(area);
  rect.height = gdk_window_get_height(area);
  return rect;
}

void StackWindow::centre(GtkWindow* panel, const GdkRectangle& area, int width, int height) {
  gtk_window_move(panel, area.x + std::max(0, (area.width - width) / 2),
                  area.y + std::max(0, (area.height - height) / 2));
}

bool StackWindow::isBarShown() const { return gtk_revealer_get_reveal_child(barRevealer_); }

void StackWindow::pushDim() {
  if (dims_++ == 0) gtk_widget_show(dim_);
}

void StackWindow::popDim() {
  if (dims_ > 0 && --dims_ == 0) gtk_widget_hide(dim_);
}

void StackWindow::setWindowBackgroundColor(Color color) {
  std::string css = "#pwk-window { background-color: " + cssColor(color) + "; }";
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
}

void StackWindow::showWindow() { gtk_window_present(window_.get()); }

void StackWindow::pushPage(std::shared_ptr<View> page, bool animated) {
  if (!page) return;
  GtkWidget* widget = widgetOf(*page);
  if (!widget) return;
  detachWidget(*page);
  gtk_widget_show(widget);
  std::string name = "page-" + std::to_string(++serial_);
  gtk_stack_add_named(stack_, widget, name.c_str());
  gtk_stack_set_visible_child_full(
      stack_, name.c_str(),
      animated && !pages_.empty() ? GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT : GTK_STACK_TRANSITION_TYPE_NONE);
  pages_.push_back(std::move(page));
  screensChanged();
}

void StackWindow::popPage(bool animated) {
  if (pages_.empty()) return;
  leaving_.push_back(pages_.back());
  pages_.pop_back();
  if (!pages_.empty()) {
    if (GtkWidget* below = widgetOf(*pages_.back())) {
      gtk_stack_set_visible_child_full(
          stack_, nameOf(below).c_str(),
          animated ? GTK_STACK_TRANSITION_TYPE_SLIDE_RIGHT : GTK_STACK_TRANSITION_TYPE_NONE);
    }
  }
  if (!gtk_stack_get_transition_running(stack_)) dropLeavingPages();
  screensChanged();
}

std::string StackWindow::nameOf(GtkWidget* page) const {
  gchar* name = nullptr;
  gtk_container_child_get(GTK_CONTAINER(stack_), page, "name", &name, nullptr);
  GCharPtr owned(name);
  return name ? name : "";
}

void StackWindow::onTransitionRunning(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<StackWindow*>(data);
  if (!gtk_stack_get_transition_running(self->stack_)) self->dropLeavingPages();
}

void StackWindow::dropLeavingPages() {
  auto leaving = std::move(leaving_);
  leaving_.clear();
  for (auto& page : leaving) detachWidget(*page);
}

void StackWindow::setNavigationBarHidden(bool hidden, bool animated) {
  gtk_revealer_set_transition_duration(barRevealer_, animated ? kBarMilliseconds : 0);
  gtk_revealer_set_reveal_child(barRevealer_, !hidden);
  offerBackButton();
}

void StackWindow::showNavigationItem(const NavigationItem& item, bool) {
  // The app's pushed pages bring their own back button; a standard one has no
  // use here.
  bar_.setTitle(item.title());
  bar_.setLeftView(item.leftBarButtonView());
  offerBackButton();
}

void StackWindow::presentModal(std::shared_ptr<View> view, bool animated) {
  if (!view) return;
  GtkWidget* widget = widgetOf(*view);
  if (!widget) return;
  detachWidget(*view);
  // A view laid out for its old parent must fill the window here.
  gtk_widget_set_halign(widget, GTK_ALIGN_FILL);
  gtk_widget_set_valign(widget, GTK_ALIGN_FILL);
  gtk_widget_set_margin_start(widget, 0);
  gtk_widget_set_margin_top(widget, 0);
  gtk_widget_set_size_request(widget, -1, -1);
  gtk_widget_show(widget);
  auto* layer = GTK_REVEALER(gtk_revealer_new());
  gtk_revealer_set_transition_type(layer, GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP);
  gtk_revealer_set_transition_duration(layer, animated ? kModalMilliseconds : 0);
  gtk_container_add(GTK_CONTAINER(layer), widget);
  gtk_overlay_add_overlay(root_, GTK_WIDGET(layer));
  gtk_widget_show(GTK_WIDGET(layer));
  gtk_revealer_set_reveal_child(layer, TRUE);
  g_signal_connect(layer, "notify::child-revealed", G_CALLBACK(onLayerRevealed), this);
  modals_.push_back({std::move(view), layer});
  screensChanged();
}

void StackWindow::dismissModal(const View& view, bool animated) {
  auto it =
      std::find_if(modals_.begin(), modals_.end(), [&view](const Modal& m) { return m.view.get() == &view; });
  if (it == modals_.end()) return;
  Modal modal = *it;
  modals_.erase(it);
  leavingModals_.push_back(modal);
  gtk_revealer_set_transition_duration(modal.layer, animated ? kModalMilliseconds : 0);
  gtk_revealer_set_reveal_child(modal.layer, FALSE);
  if (!animated || !gtk_widget_get_mapped(GTK_WIDGET(modal.layer))) dropModal(modal.layer);
  screensChanged();
}

bool StackWindow::isModal(const View& view) const {
  return std::any_of(modals_.begin(), modals_.end(),
                     [&view](const Modal& m) { return m.view.get() == &view; });
}

void StackWindow::screensChanged() {
  offerBackButton();
  std::vector<std::shared_ptr<View>> modals;
  for (const auto& modal : modals_) modals.push_back(modal.view);
  auto holder = std::dynamic_pointer_cast<DesktopWebView>(keyboardHolder(pages_, modals));
  if (holder) {
    // Drawn or not: an engine view laid out but not yet mapped (its first
    // document is not in) takes the keyboard too, and keys pressed then go
    // to it, not to the screen it covers.
    GtkWidget* target = GTK_WIDGET(holder->engineView());
    if (gtk_window_get_focus(window_.get()) != target) gtk_widget_grab_focus(target);
    return;
  }
  // A screen of plain widgets takes the keyboard at its first control; with
  // none, keys reach nothing rather than a screen hidden under it.
  const std::shared_ptr<View>& front =
      modals.empty() ? (pages_.empty() ? nullptr : pages_.back()) : modals.back();
  GtkWidget* widget = front ? widgetOf(*front) : nullptr;
  if (!widget || !focusFirstWithin(widget)) gtk_window_set_focus(window_.get(), nullptr);
}

void StackWindow::onLayerRevealed(GObject* object, GParamSpec*, gpointer data) {
  auto* layer = GTK_REVEALER(object);
  if (!gtk_revealer_get_child_revealed(layer) && !gtk_revealer_get_reveal_child(layer))
    static_cast<StackWindow*>(data)->dropModal(layer);
}

void StackWindow::dropModal(GtkRevealer* layer) {
  auto it = std::find_if(leavingModals_.begin(), leavingModals_.end(),
                         [layer](const Modal& m) { return m.layer == layer; });
  if (it == leavingModals_.end()) return;
  Modal modal = *it;
  leavingModals_.erase(it);
  g_signal_handlers_disconnect_by_data(layer, this);
  detachWidget(*modal.view);
  gtk_widget_destroy(GTK_WIDGET(layer));
}

GtkButton* StackWindow::reachableBackButton() const {
  auto left = bar_.leftView();
  GtkWidget* button = left ? widgetOf(*left) : nullptr;
  if (!button || !GTK_IS_BUTTON(button) || !isBarShown() || !isPushedPageAlone() || isUnderDialog())
    return nullptr;
  return GTK_BUTTON(button);
}

bool StackWindow::isPushedPageAlone() const {
  if (pages_.size() < 2 || !modals_.empty()) return false;
  // Nothing is laid on the page (a wall, an interstitial) but its own
  // scrolling content.
  auto page = std::dynamic_pointer_cast<WebView>(pages_.back());
  if (!page) return false;
  const auto& laid = page->subviews();
  return std::all_of(laid.begin(), laid.end(),
                     [&page](const auto& view) { return view == page->scrollView(); });
}

bool StackWindow::isUnderDialog() const {
  GList* windows = gtk_window_list_toplevels();
  bool covered = false;
  for (GList* w = windows; w && !covered; w = w->next) {
    auto* window = GTK_WINDOW(w->data);
    covered = gtk_window_get_transient_for(window) == window_.get() && gtk_window_get_modal(window) &&
              gtk_widget_get_visible(GTK_WIDGET(window));
  }
  g_list_free(windows);
  return covered;
}

void StackWindow::offerBackButton() {
  auto left = bar_.leftView();
  GtkWidget* button = left ? widgetOf(*left) : nullptr;
  if (!button) return;
  // Under a screen that covers the page, Tab must not reach a button that
  // would take the page away from under it.
  const bool reachable = reachableBackButton() != nullptr;
  if (!reachable && gtk_widget_has_focus(button)) gtk_window_set_focus(window_.get(), nullptr);
  gtk_widget_set_can_focus(button, reachable);
}

bool StackWindow::pressBackButton() {
  GtkButton* button = reachableBackButton();
  if (!button) return false;
  gtk_button_clicked(button);
  return true;
}

gboolean StackWindow::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  // A page's own changes (a load, a control laid in it) tell no one: the
  // button's place in the keyboard's round is settled again at each key.
  static_cast<StackWindow*>(data)->offerBackButton();
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const bool backKey =
      (event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_KP_Left) && mods == GDK_MOD1_MASK;
  // Not taken, the key goes on to the screen that has the keyboard.
  return backKey && static_cast<StackWindow*>(data)->pressBackButton();
}

void StackWindow::onBackPressed(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer data) {
  // Taken from the page under the pointer, which would otherwise take the
  // keyboard back as it goes.
  if (static_cast<StackWindow*>(data)->reachableBackButton())
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

void StackWindow::onBackReleased(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer data) {
  // Only a press this window took goes back: one that went to a screen over
  // the page stays that screen's.
  GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
  auto* self = static_cast<StackWindow*>(data);
  if (gtk_gesture_get_sequence_state(GTK_GESTURE(gesture), sequence) != GTK_EVENT_SEQUENCE_CLAIMED ||
      self->backSource_)
    return;
  // On a later turn: the engine under the pointer still takes the keyboard
  // as it handles the press, and the page seen next must have it.
  self->backSource_ = g_idle_add(
      +[](gpointer data) {
        auto* self = static_cast<StackWindow*>(data);
        self->backSource_ = 0;
        self->pressBackButton();
        return G_SOURCE_REMOVE;
      },
      self);
}

}  // namespace pwk::gtk
