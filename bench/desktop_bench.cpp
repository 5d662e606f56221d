// desktop_bench: the app in this process on the desktop platform, against the
// local site served on loopback. Prints:
//   - PSS of this process and its WebKit processes with the home page alone and
//     with nine more pages pushed on it;
//   - the time from a tapped getDeviceID link to the page's answer function,
//     median of 50;
//   - 1,000 getDeviceID links tapped in a row (each tapped once the previous
//     answer arrived), how many were answered and how long they took.
// Run by bench/run-desktop.sh.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "tests/e2e/E2EHarness.h"

namespace {

using namespace pwk;
using bench::familyPssKiB;

void settle(double seconds) {
  e2e::waitFor([] { return false; }, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ORIGIN (of the local site)\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  e2e::ScratchHome home;
  e2e::AppRun app(home, {argv[1], "online", std::nullopt});
  if (!app.waitForDocument("/home/")) {
    std::fprintf(stderr, "the home page did not load\n");
    return 1;
  }
  settle(6);
  long homeAlone = familyPssKiB();
  for (int i = 0; i < 9; ++i) {
    app.tap("#link-page2, #link-page2-again");
    if (!e2e::waitFor([&] { return app.window().pageCount() == static_cast<std::size_t>(i + 2); }) ||
        !app.waitForDocument("/page2/")) {
      std::fprintf(stderr, "page %d was not pushed\n", i + 2);
      return 1;
    }
  }
  // Hidden pages give back their backing stores a few seconds after they are covered.
  settle(6);
  long withNine = familyPssKiB();
  std::printf("memory: PSS home alone %.1f MiB, with nine pushed pages %.1f MiB (+%.1f %%)\n",
              homeAlone / 1024.0, withNine / 1024.0, 100.0 * (withNine - homeAlone) / homeAlone);

  // Back to the home page for the bridge figures.
  while (app.window().pageCount() > 1) {
    app.window().popPage(false);
    settle(0.05);
  }
  auto view = app.topWebView();
  auto js = [&](const std::string& s) { return e2e::evaluate(*view, s); };
  // Both ends are timed in this process: the page reports the tap and the
  // answer through a script message handler, with the same delay each way.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view->engineView());
  webkit_user_content_manager_register_script_message_handler(content, "pwkbench");
  static std::vector<gint64> stamps;
  g_signal_connect(content, "script-message-received::pwkbench",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     stamps.push_back(g_get_monotonic_time());
                   }),
                   nullptr);
  js("GetPhonedvdid = function (id) { window.webkit.messageHandlers.pwkbench.postMessage('answer'); };"
     "document.getElementById('link-getdeviceid').addEventListener('click', function () {"
     "  window.webkit.messageHandlers.pwkbench.postMessage('tap'); }); ''");
  std::vector<double> latencies;
  for (int i = 0; i < 50; ++i) {
    stamps.clear();
    js("document.getElementById('link-getdeviceid').click(); ''");
    if (!e2e::waitFor([&] { return stamps.size() == 2; })) break;
    latencies.push_back((stamps[1] - stamps[0]) / 1000.0);
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    std::printf("bridge: tap to GetPhonedvdid, median of %zu: %.2f ms (min %.2f, max %.2f)\n",
                latencies.size(), latencies[latencies.size() / 2], latencies.front(), latencies.back());
  }

  js("window.pwkCount = 0; window.pwkStart = performance.now();"
     "GetPhonedvdid = function (id) { pwkCount++;"
     "  if (pwkCount < 1000) document.getElementById('link-getdeviceid').click();"
     "  else window.pwkEnd = performance.now(); };"
     "document.getElementById('link-getdeviceid').click(); ''");
  bool all = e2e::waitFor([&] { return js("String(pwkCount)") == "1000"; }, 300);
  std::string count = js("String(pwkCount)");
  std::printf("bridge: 1000 links tapped in a row: %s answered in order%s, %.0f ms in all\n", count.c_str(),
              all ? "" : " (gave up waiting)", all ? std::stod(js("String(pwkEnd - pwkStart)")) : 0.0);
  return all ? 0 : 1;
}
