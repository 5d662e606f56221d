// walls_bench: the app in this process on the desktop platform (the same
// session, delegate and stand-ins as pellowick), against the local site served
// on loopback. From the site's page of walls it shows and closes every offer
// wall and both interstitials, ROUNDS times each (default 100), the way a
// person does: the page's link, then Escape on the wall. Prints the PSS of this
// process and its WebKit processes, once settled, before and after, and fails
// when after exceeds 1.05 x before. Run by bench/run-walls.sh.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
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

struct Step {
  std::string link;  // the link on the page of walls that shows it
  std::string name;
  std::string prepare;  // a link tapped first, if any
  double prepareWait = 0;
};

const std::vector<Step> kSteps = {
    {"#show-duomob", "Domob", "", 0},
    {"#show-youmi", "YouMi", "", 0},
    {"#show-dianru", "DianRu", "", 0},
    {"#show-waps", "Waps", "", 0},
    {"#show-yijifen", "Yijifen", "", 0},
    {"#show-miidi", "Miidi", "", 0},
    {"#show-limei", "Limei", "", 0},
    {"#show-guomob", "GuoMob", "", 0},
    {"#show-baidu", "Baidu", "", 0},
    {"#show-winads", "Winads", "", 0},
    {"#show-adwo", "Adwo", "#load-adwo", 0.5},
    {"#show-cocounion", "PunchBox", "#load-cocounion", 0.5},
    {"#show-dianle", "DianJoy", "", 0},
    {"#showint-yijifen", "Yijifen interstitial", "", 0},
    {"#showint-limei", "Limei interstitial", "#preload-limei", 1.5},
};

// The engine views of the walls shown so far that are not yet finalized. A
// weak reference would be told at dispose, which a view still held by someone
// survives; its data goes only when the last reference does.
std::set<GObject*> gAliveWalls;
void trackWall(WebKitWebView* view) {
  if (!gAliveWalls.insert(G_OBJECT(view)).second) return;
  g_object_set_data_full(
      G_OBJECT(view), "walls-bench-alive", view,
      +[](gpointer gone) { gAliveWalls.erase(static_cast<GObject*>(gone)); });
}

struct Reading {
  long pss = 0;
  long anon = 0;
};

// Once settled: ten seconds without work, then the median of readings a
// second apart, since the processes give memory back in steps and
// shared library pages move with whatever else the machine runs.
Reading settledReading() {
  settle(10);
  std::vector<long> pss, anon;
  for (int i = 0; i < 5; ++i) {
    settle(1);
    pss.push_back(familyPssKiB());
    anon.push_back(bench::familyPssAnonKiB());
  }
  std::sort(pss.begin(), pss.end());
  std::sort(anon.begin(), anon.end());
  return {pss[2], anon[2]};
}

class Run {
 public:
  explicit Run(e2e::AppRun& app) : app_(app) {}

  // Shows the wall and closes it; false when it did not appear or go.
  bool showAndClose(const Step& step) {
    GtkWidget* window = GTK_WIDGET(app_.window().window());
    const std::size_t pages = app_.window().pageCount();
    if (!step.prepare.empty()) {
      app_.tap(step.prepare);
      settle(step.prepareWait);
    }
    app_.tap(step.link);
    WebKitWebView* wall = nullptr;
    if (!e2e::waitFor(
            [&] {
              auto shown = e2e::shownStandIns(window);
              wall = shown.size() == 1 ? shown[0] : nullptr;
              return wall != nullptr;
            },
            15)) {
      std::fprintf(stderr, "%s did not appear\n", step.name.c_str());
      return false;
    }
    trackWall(wall);
    auto closed = [&] { return e2e::shownStandIns(window).empty() && app_.window().pageCount() == pages; };
    e2e::pressKey(GTK_WIDGET(wall), GDK_KEY_Escape);
    if (!e2e::waitFor(closed, 3)) {
      // Now and then the engine drops the first key a freshly shown page
      // gets; a person would press again, and so does this run (and counts it).
      ++secondPresses;
      auto shown = e2e::shownStandIns(window);
      if (shown.size() == 1) e2e::pressKey(GTK_WIDGET(shown[0]), GDK_KEY_Escape);
      if (!e2e::waitFor(closed, 12)) {
        std::fprintf(stderr, "%s did not close\n", step.name.c_str());
        return false;
      }
    }
    // The page of walls is on top again, its own transition done.
    return app_.waitForDocument("/walls/");
  }

  int secondPresses = 0;

  bool round() {
    for (const auto& step : kSteps) {
      if (!showAndClose(step)) return false;
    }
    return true;
  }

 private:
  e2e::AppRun& app_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ORIGIN (of the local site) [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 100;
  gtk_init(&argc, &argv);
  e2e::ScratchHome home;
  e2e::AppRun app(home, {argv[1], "online", std::nullopt});
  if (!app.waitForDocument("/home/")) {
    std::fprintf(stderr, "the home page did not load\n");
    return 1;
  }
  app.tap("#link-walls");
  if (!e2e::waitFor([&] { return app.window().pageCount() == 2; }) || !app.waitForDocument("/walls/")) {
    std::fprintf(stderr, "the page of walls did not open\n");
    return 1;
  }
  Run run(app);
  // One round first: what the first show of anything costs once (fonts,
  // the engine's caches and compiled scripts) is no growth.
  if (!run.round()) return 1;
  const Reading before = settledReading();
  gint64 start = g_get_monotonic_time();
  for (int i = 0; i < rounds; ++i) {
    if (!run.round()) {
      std::fprintf(stderr, "round %d of %d failed\n", i + 1, rounds);
      return 1;
    }
    if ((i + 1) % 10 == 0) {
      std::fprintf(stderr, "%d rounds: PSS %.1f MiB, anonymous %.1f MiB, walls' web views alive %zu\n", i + 1,
                   familyPssKiB() / 1024.0, bench::familyPssAnonKiB() / 1024.0, gAliveWalls.size());
    }
  }
  const double seconds = (g_get_monotonic_time() - start) / 1e6;
  const Reading after = settledReading();
  const double ratio = static_cast<double>(after.pss) / before.pss;
  const double anonRatio = static_cast<double>(after.anon) / before.anon;
  std::printf("walls: %zu walls and interstitials shown and closed %d times each in %.0f s\n", kSteps.size(),
              rounds, seconds);
  std::printf("walls: PSS (app and WebKit processes, settled) before %.1f MiB, after %.1f MiB: %.3f x %s\n",
              before.pss / 1024.0, after.pss / 1024.0, ratio,
              ratio <= 1.05 ? "(within 1.05)" : "(OVER 1.05)");
  std::printf("walls: of which anonymous before %.1f MiB, after %.1f MiB: %.3f x\n", before.anon / 1024.0,
              after.anon / 1024.0, anonRatio);
  std::printf("walls: closes that took a second Escape: %d of %d\n", run.secondPresses,
              static_cast<int>(kSteps.size()) * (rounds + 1));
  std::printf("walls: web views of closed walls still alive: %zu (the Winads wall is kept by its page)\n",
              gAliveWalls.size());
  return ratio <= 1.05 ? 0 : 1;
}
