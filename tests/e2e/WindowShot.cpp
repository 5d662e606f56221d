// pwk_window_shot: saves what an X display shows of one app's window as a PNG.
//
//   pwk_window_shot OUTPUT.png PID [TIMEOUT_SECONDS]
//
// Waits until a mapped top-level window of process PID is on the display, then
// copies its area of the screen, so that dialogs over the window are in the
// picture too. Exits 0 once saved, 1 on timeout or failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

std::optional<long> windowPid(Display* display, Window window) {
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return std::nullopt;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<long> pid;
  if (count == 1 && format == 32) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return pid;
}

// The largest viewable top-level window of the process (its main window, not
// a small dialog).
std::optional<Window> findWindow(Display* display, long pid, int& x, int& y, int& width, int& height) {
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> best;
  long bestArea = 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    // With a window manager the client window sits one level down.
    Window candidate = children[i];
    auto p = windowPid(display, candidate);
    if (!p) {
      Window r, pp, *inner = nullptr;
      unsigned int n = 0;
      if (XQueryTree(display, candidate, &r, &pp, &inner, &n)) {
        for (unsigned int j = 0; j < n && !p; ++j) {
          p = windowPid(display, inner[j]);
        }
        if (inner) XFree(inner);
      }
    }
    if (!p || *p != pid) continue;
    long area = static_cast<long>(attributes.width) * attributes.height;
    if (area <= bestArea) continue;
    bestArea = area;
    best = candidate;
    Window child;
    XTranslateCoordinates(display, candidate, root, 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
  }
  if (children) XFree(children);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.png PID [TIMEOUT_SECONDS]\n", argv[0]);
    return 2;
  }
  const char* output = argv[1];
  long pid = std::atol(argv[2]);
  double timeout = argc > 3 ? std::atof(argv[3]) : 30;
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
  gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout * G_USEC_PER_SEC);
  int x = 0, y = 0, width = 0, height = 0;
  while (!findWindow(display, pid, x, y, width, height)) {
    if (g_get_monotonic_time() > deadline) {
      std::fprintf(stderr, "no window of process %ld appeared\n", pid);
      return 1;
    }
    g_usleep(100 * 1000);
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, width, height);
  if (!shot) {
    std::fprintf(stderr, "could not read the screen\n");
    return 1;
  }
  GError* error = nullptr;
  gboolean saved = gdk_pixbuf_save(shot, output, "png", &error, nullptr);
  g_object_unref(shot);
  if (!saved) {
    std::fprintf(stderr, "could not save %s: %s\n", output, error ? error->message : "");
    if (error) g_error_free(error);
    return 1;
  }
  std::printf("%s\n", output);
  return 0;
}
