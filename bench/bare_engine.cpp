// pwk_bare_engine URL: the web engine with nothing of the app around it, for
// the benchmarks to compare the app with: one window of the app's default size
// holding one web view that loads URL. Runs until its window is closed or it
// is sent SIGTERM.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The app's window starts at this size: the same page is laid out at the same width.
  gtk_window_set_default_size(GTK_WINDOW(window), 375, 711);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
