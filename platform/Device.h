#pragma once

#include <string>

#include "platform/Geometry.h"

namespace pwk {

enum class Idiom { Phone, Pad };

// How the app's interface stands, with the values phone systems give them.
// Unknown: the system could not tell (a device lying flat, say).
enum class InterfaceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 4,
  LandscapeRight = 3,
};

class Device {
 public:
  virtual ~Device() = default;
  // The OS version text, such as "7.1.2".
  virtual std::string systemVersion() = 0;
  virtual Idiom userInterfaceIdiom() = 0;
  virtual InterfaceOrientation interfaceOrientation() = 0;
  virtual Rect screenBounds() = 0;
  // The screen less the status bar.
  virtual Rect applicationFrame() = 0;
};

}  // namespace pwk
