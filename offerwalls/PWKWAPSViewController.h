#pragma once

#include <memory>

#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"

namespace pwk {

// The screen the Waps wall runs in: pushed by the page, it hands the Waps client
// itself to show the offers from, and leaves when the client's wall-closed
// notice comes.
class PWKWAPSViewController : public ViewController {
 public:
  // Made and registered for the notice at once (init).
  static std::shared_ptr<PWKWAPSViewController> create();

  void loadView() override;
  void viewDidLoad() override;
  void onOfferClosed(const Notification& notice);

 protected:
  PWKWAPSViewController() = default;

 private:
  void init();
};

}  // namespace pwk
