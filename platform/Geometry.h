/*
 * Plain value types for frames and colours, compared member by member; colour channels are
 * fractions, so lightGray is 2/3 on each.
 */
#pragma once

namespace pwk {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const Color&) const = default;

  static Color white() { return {1, 1, 1, 1}; }
  static Color red_() { return {1, 0, 0, 1}; }
  static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
};

}  // namespace pwk
