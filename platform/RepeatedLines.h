#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Log.h"

namespace pwk {

// Log lines that something outside can make the app repeat at will (a page
// asking again and again): the first of a kind is written at once; the same
// line again within `interval` seconds of it is only counted, and the count is
// written when the interval ends, in one line that begins as the repeated one.
// Counting goes on in intervals of the same length while the repeats go on.
// Different lines never hold each other back, and a count is written even when
// its owner has gone by then.
class RepeatedLines {
 public:
  RepeatedLines(std::shared_ptr<MainQueue> main, std::shared_ptr<Log> log, double interval);
  void write(const std::string& line);

 private:
  struct Counts {
    std::weak_ptr<MainQueue> main;
    std::shared_ptr<Log> log;
    double interval;
    // Lines whose interval is running, with the repeats seen in it so far.
    std::map<std::string, unsigned long> repeats;
  };
  static void endInterval(const std::shared_ptr<Counts>& counts, const std::string& line);
  static void startInterval(const std::shared_ptr<Counts>& counts, const std::string& line);
  std::shared_ptr<Counts> counts_;
};

}  // namespace pwk
