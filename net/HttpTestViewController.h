#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Bundle.h"
#include "platform/View.h"
#include "platform/ViewController.h"

namespace pwk {

// A developer's screen for trying HttpHelper against the test server
// (config::httpTestOrigin()). Nothing in the app opens it. Every failure ends
// silently: it is a tool for watching the traffic, not for reporting on it.
class HttpTestViewController : public ViewController {
 public:
  // The view comes from the interface file `nibName`.ui of `bundle`; with no
  // name, the file named after the class, and with no bundle, the app's own.
  HttpTestViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle);

  const std::optional<std::string>& nibName() const { return nibName_; }
  const std::shared_ptr<Bundle>& nibBundle() const { return nibBundle_; }

  // A file that cannot be used is logged and leaves the screen an empty view.
  void loadView() override;
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  // Receives the asynchronous GET's body (absent when the load failed).
  virtual void fileDataReceived(const std::optional<std::string>& data);

  // The actions; the sender is ignored.
  void getSyncClicked(const std::shared_ptr<View>& sender);
  void getAsyncClicked(const std::shared_ptr<View>& sender);
  void postSyncClicked(const std::shared_ptr<View>& sender);
  void postAsyncClicked(const std::shared_ptr<View>& sender);

 protected:
  // Where the synchronous GET's coin value ends up; the screen itself drops it.
  virtual void coinValueRead(const std::string& /*value*/) {}

 private:
  std::optional<std::string> nibName_;
  std::shared_ptr<Bundle> nibBundle_;
};

}  // namespace pwk
