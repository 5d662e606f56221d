#include "platform/RepeatedLines.h"

#include <cstdio>

namespace pwk {

namespace {

// "5", "0.5": the interval as people write it.
std::string seconds(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

RepeatedLines::RepeatedLines(std::shared_ptr<MainQueue> main, std::shared_ptr<Log> log, double interval)
    : counts_(std::make_shared<Counts>(Counts{main, std::move(log), interval, {}})) {}

void RepeatedLines::write(const std::string& line) {
  auto running = counts_->repeats.find(line);
  if (running != counts_->repeats.end()) {
    ++running->second;
    return;
  }
  counts_->log->write(line);
  startInterval(counts_, line);
}

void RepeatedLines::startInterval(const std::shared_ptr<Counts>& counts, const std::string& line) {
  auto main = counts->main.lock();
  if (!main) return;
  counts->repeats[line] = 0;
  // The queue's task holds the counts, not the queue: a count outlives the
  // object that made it, and the queue never holds itself.
  main->after(counts->interval, [counts, line] { endInterval(counts, line); });
}

void RepeatedLines::endInterval(const std::shared_ptr<Counts>& counts, const std::string& line) {
  auto ended = counts->repeats.find(line);
  if (ended == counts->repeats.end()) return;
  const unsigned long repeats = ended->second;
  counts->repeats.erase(ended);
  if (repeats == 0) return;
  counts->log->write(line + ", " + std::to_string(repeats) + " more " + (repeats == 1 ? "time" : "times") +
                     " in " + seconds(counts->interval) + " s");
  startInterval(counts, line);
}

}  // namespace pwk
