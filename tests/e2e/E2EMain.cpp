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

namespace {

pid_t xvfb = 0;

void stopXvfb() {
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
}

// Starts Xvfb on a display number it picks itself and points DISPLAY at it.
bool startXvfb() {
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
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[16] = {};
  ssize_t n = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (n <= 0) return false;
  std::string display = ":" + std::string(number, strcspn(number, "\n"));
  setenv("DISPLAY", display.c_str(), 1);
  std::atexit(stopXvfb);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    if (!startXvfb()) {
      std::fprintf(stderr, "no display and no Xvfb to make one\n");
      return 1;
    }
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
