// The end-to-end tests' entry: a display (a private Xvfb when there is none),
// the switches a headless container needs for WebKit, then GTK.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace {

pid_t xvfb = 0;

void stopXvfb() {
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
}

// Starts Xvfb on display `number` and points DISPLAY at it once the server
// accepts connections. False when the number is taken (that server exits).
bool startXvfb(int number) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  xvfb = fork();
  if (xvfb < 0) return false;
  if (xvfb == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    std::string fd = std::to_string(fds[1]);
    std::string display = ":" + std::to_string(number);
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
           "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char reported[16] = {};
  ssize_t n = read(fds[0], reported, sizeof reported - 1);
  close(fds[0]);
  if (n <= 0) {
    waitpid(xvfb, nullptr, 0);
    xvfb = 0;
    return false;
  }
  std::string display = ":" + std::string(reported, strcspn(reported, "\n"));
  setenv("DISPLAY", display.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    // Tests run side by side, each with a display of its own: start from a
    // number of this process's own and move on while a number is taken.
    bool ready = false;
    int first = 200 + static_cast<int>(getpid() % 2000);
    for (int number = first; number < first + 40 && !ready; ++number) {
      if (!startXvfb(number)) continue;
      if (Display* display = XOpenDisplay(nullptr)) {
        XCloseDisplay(display);
        ready = true;
      } else {
        stopXvfb();
        xvfb = 0;
      }
    }
    if (!ready) {
      std::fprintf(stderr, "no display and no Xvfb to make one\n");
      return 1;
    }
    std::atexit(stopXvfb);
  }
  // Switches WebKit documents for machines without a GPU and containers where
  // its sandbox cannot start; the product itself never sets them.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GDK_BACKEND", "x11", 1);
  // No session bus: an app started by a test must never hand itself over to an
  // instance of another test.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pwk-e2e-bus", 1);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
