// pwk_bare_engine [--stack] URL: the web engine with nothing of the app around
// it, for the benchmarks to compare the app with: one window of the app's
// default size holding one web view that loads URL. Runs until its window is
// closed or it is sent SIGTERM.
//
// --stack: the least a shell of pushed pages needs, for run-depth.sh. A bar
// with a back button above a stack of web views, each related to the first
// (one web process, as the app's pages share theirs). As in the app, the first
// page is laid out without the bar, under a 20-pixel grey strip where a
// phone's status bar sits; the bar shows over every page pushed on it. A tapped link opens in a
// new web view slid over the others as the app slides its pages; the back
// button destroys the top one. A pwkcallback://getDeviceID link is answered
// as the app answers it, and only where the app would answer it: in a committed
// document of the service's origin (the origin of URL), by the engine's own
// reading of both; the answer checks that origin again in the page, as the
// app's does. Only the top view is measured, laid out and drawn, and, as
// in the app, a new view is mapped only once its first document commits (or
// its load fails, or 2 s pass): drawn before, without compositing, it holds
// the main thread up to half a second for a picture the web process cannot
// make yet.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// As the app: its slide, and the script of its getDeviceID answer.
constexpr guint kSlideMilliseconds = 250;
constexpr const char* kDeviceIdCall = "GetPhonedvdid(\"00000000-0000-4000-8000-000000000000\")";

struct Shell {
  GtkWidget* bar = nullptr;
  GtkStack* stack = nullptr;
  std::vector<GtkWidget*> views;  // each in a page owned by the stack
  WebKitSecurityOrigin* service = nullptr;
  std::string deviceIdAnswer;
};

// The app's answer: the call, run only while the document is of the service's origin.
std::string deviceIdAnswer(WebKitSecurityOrigin* service) {
  std::string origin = std::string(webkit_security_origin_get_protocol(service)) + "://" +
                       webkit_security_origin_get_host(service);
  if (const guint16 port = webkit_security_origin_get_port(service)) origin += ":" + std::to_string(port);
  return "if (location.origin === \"" + origin + "\") {\n" + kDeviceIdCall + "\n}";
}

GtkWidget* newView(Shell* shell);

// The strip over the first page: the app's light grey.
constexpr int kStripHeight = 20;
gboolean drawStrip(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 2.0 / 3, 2.0 / 3, 2.0 / 3);
  cairo_paint(cr);
  return TRUE;
}

constexpr const char* kCommitted = "pwk-committed-uri";

void draw(GtkWidget* view) {
  if (!gtk_widget_get_child_visible(view)) gtk_widget_set_child_visible(view, TRUE);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  g_object_set_data_full(G_OBJECT(view), kCommitted, g_strdup(webkit_web_view_get_uri(view)), g_free);
  draw(GTK_WIDGET(view));
}

gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*, gpointer) {
  draw(GTK_WIDGET(view));
  return FALSE;
}

// The app's check: the shown document's origin, read by the engine, is the service's.
bool mayUseBridge(WebKitWebView* view, const Shell* shell) {
  const auto* committed = static_cast<const gchar*>(g_object_get_data(G_OBJECT(view), kCommitted));
  if (!committed || !shell->service) return false;
  WebKitSecurityOrigin* page = webkit_security_origin_new_for_uri(committed);
  const bool same = page &&
                    g_strcmp0(webkit_security_origin_get_protocol(page),
                              webkit_security_origin_get_protocol(shell->service)) == 0 &&
                    g_strcmp0(webkit_security_origin_get_host(page),
                              webkit_security_origin_get_host(shell->service)) == 0 &&
                    webkit_security_origin_get_port(page) == webkit_security_origin_get_port(shell->service);
  if (page) webkit_security_origin_unref(page);
  return same;
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (g_str_has_prefix(uri, "pwkcallback:")) {
    webkit_policy_decision_ignore(decision);
    auto* shell = static_cast<Shell*>(data);
    if (std::strcmp(uri, "pwkcallback://getDeviceID") == 0 && mayUseBridge(view, shell))
      webkit_web_view_evaluate_javascript(view, shell->deviceIdAnswer.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    return TRUE;
  }
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return FALSE;
  webkit_policy_decision_ignore(decision);
  auto* shell = static_cast<Shell*>(data);
  GtkWidget* pushed = newView(shell);
  gtk_stack_set_visible_child_full(shell->stack, gtk_widget_get_name(gtk_widget_get_parent(pushed)),
                                   GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT);
  gtk_widget_show(shell->bar);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(pushed), uri);
  return TRUE;
}

GtkWidget* newView(Shell* shell) {
  GtkWidget* view =
      shell->views.empty()
          ? webkit_web_view_new()
          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", shell->views.front(), nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), shell);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 2000,
      [](gpointer v) {
        draw(GTK_WIDGET(v));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view), g_object_unref);
  // In a page of its own: the stack shows and hides its pages itself.
  GtkWidget* page = gtk_overlay_new();
  gtk_widget_set_child_visible(view, FALSE);
  gtk_container_add(GTK_CONTAINER(page), view);
  if (shell->views.empty()) {
    GtkWidget* strip = gtk_drawing_area_new();
    gtk_widget_set_size_request(strip, -1, kStripHeight);
    gtk_widget_set_valign(strip, GTK_ALIGN_START);
    g_signal_connect(strip, "draw", G_CALLBACK(drawStrip), nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(page), strip);
  }
  gchar* name = g_strdup_printf("page-%zu", shell->views.size());
  gtk_widget_set_name(page, name);
  gtk_widget_show_all(page);
  gtk_stack_add_named(shell->stack, page, name);
  g_free(name);
  shell->views.push_back(view);
  return view;
}

void onBack(GtkButton*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->views.size() < 2) return;
  gtk_widget_destroy(gtk_widget_get_parent(shell->views.back()));
  shell->views.pop_back();
  gtk_stack_set_visible_child(shell->stack, gtk_widget_get_parent(shell->views.back()));
  if (shell->views.size() == 1) gtk_widget_hide(shell->bar);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool stacked = argc == 3 && std::strcmp(argv[1], "--stack") == 0;
  if (argc != 2 && !stacked) {
    std::fprintf(stderr, "usage: %s [--stack] URL\n", argv[0]);
    return 2;
  }
  const char* url = argv[argc - 1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The app's window starts at this size: the same page is laid out at the same width.
  gtk_window_set_default_size(GTK_WINDOW(window), 375, 711);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  Shell shell;
  if (stacked) {
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    shell.bar = gtk_header_bar_new();
    GtkWidget* back = gtk_button_new_with_label("<");
    g_signal_connect(back, "clicked", G_CALLBACK(onBack), &shell);
    gtk_header_bar_pack_start(GTK_HEADER_BAR(shell.bar), back);
    gtk_box_pack_start(GTK_BOX(column), shell.bar, FALSE, FALSE, 0);
    shell.stack = GTK_STACK(gtk_stack_new());
    // A homogeneous stack would measure every view for each layout.
    gtk_stack_set_homogeneous(shell.stack, FALSE);
    gtk_stack_set_transition_duration(shell.stack, kSlideMilliseconds);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(shell.stack), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    shell.service = webkit_security_origin_new_for_uri(url);
    shell.deviceIdAnswer = deviceIdAnswer(shell.service);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(newView(&shell)), url);
  } else {
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  }
  gtk_widget_show_all(window);
  // The first page is laid out without the bar.
  if (shell.bar) gtk_widget_hide(shell.bar);
  gtk_main();
  if (shell.service) webkit_security_origin_unref(shell.service);
  return 0;
}
