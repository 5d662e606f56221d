#pragma once

#include <string>

#include "platform/Geometry.h"

namespace pwk {

struct TitleTextAttributes {
  std::string fontName;
  double fontSize = 0;
  Color textColor;
  bool operator==(const TitleTextAttributes&) const = default;
};

// The one navigation bar of the app's navigation stack: its look.
class NavigationBar {
 public:
  virtual ~NavigationBar() = default;
  // Whether the bar takes a tint colour (newer systems) or only a background image.
  virtual bool respondsToBarTintColor() const = 0;
  virtual void setBarTintColor(Color color) = 0;
  virtual void setTranslucent(bool translucent) = 0;
  virtual void setTitleTextAttributes(const TitleTextAttributes& attributes) = 0;
  // A bundle image, for the default bar metrics.
  virtual void setBackgroundImage(const std::string& imageName) = 0;
  // The tint of every bar (the bar appearance proxy).
  virtual void setAppearanceTintColor(Color color) = 0;
};

}  // namespace pwk
