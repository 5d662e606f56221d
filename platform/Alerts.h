#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pwk {

// An alert with a completion, shown above the window. A tap outside it does not
// end it; a newer alert shows in its place until the newer one ends.
class UpdateAlert {
 public:
  virtual ~UpdateAlert() = default;
  // Hides the cancel button of an alert already shown; the other button stays.
  virtual void hideCancelButton() = 0;
};

class Alerts {
 public:
  virtual ~Alerts() = default;
  // A plain alert with one (cancel) button that only closes it.
  virtual void showAlert(const std::string& title, const std::string& message,
                         const std::string& cancelButtonTitle) = 0;
  // The completion runs once, on the main thread, with cancelled set when the
  // cancel button ended the alert.
  virtual std::shared_ptr<UpdateAlert> showUpdateAlert(
      const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
      const std::string& otherButtonTitle, std::function<void(bool cancelled)> completion) = 0;
};

}  // namespace pwk
