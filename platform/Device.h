#pragma once

#include <string>

#include "platform/Geometry.h"

namespace pwk {

enum class Idiom { Phone, Pad };

class Device {
 public:
  virtual ~Device() = default;
  // The OS version text, such as "7.1.2".
  virtual std::string systemVersion() = 0;
  virtual Idiom userInterfaceIdiom() = 0;
  virtual Rect screenBounds() = 0;
  // The screen less the status bar.
  virtual Rect applicationFrame() = 0;
};

}  // namespace pwk
