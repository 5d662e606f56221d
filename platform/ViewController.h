#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/NavigationItem.h"
#include "platform/View.h"

namespace pwk {

class MainQueue;
class NavigationController;
class NavigationHost;

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  ViewController() = default;
  virtual ~ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Loads the view on first use (loadView, then viewDidLoad).
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  virtual void loadView();
  virtual void viewDidLoad() {}
  // Each time the view comes on screen.
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}

  NavigationItem& navigationItem() { return navigationItem_; }
  // The title is the navigation item's title.
  std::string title() const { return navigationItem_.title(); }
  void setTitle(const std::string& title) { navigationItem_.setTitle(title); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  std::shared_ptr<NavigationController> navigationController() const { return navigationController_.lock(); }

  // Modal presentation: vc covers the whole window (bar included) until it
  // takes itself off (withdrawFromPresentation). This controller keeps vc
  // alive while it is presented. Asking a controller that already presents
  // one, or presenting a controller that is presented already, does nothing;
  // so does presenting from a controller that is on no screen (neither in a
  // navigation stack nor presented). vc's viewDidAppear and then the
  // completion run on the next main-queue turn.
  void presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                             std::function<void()> completion);
  void presentModalViewController(std::shared_ptr<ViewController> vc, bool animated);
  // Takes off this presented controller's own layer only, as a screen that
  // closes by itself does: what it presents stays on screen, presented from
  // here on by its presenter. The presenter gets viewDidAppear on the next
  // main-queue turn only when nothing is left above it. Nothing when this
  // controller is not presented.
  void withdrawFromPresentation(bool animated);
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

 private:
  friend class NavigationController;
  struct Stage {
    NavigationHost* host = nullptr;
    std::shared_ptr<MainQueue> main;
  };
  // Where this controller's modal layers are drawn; no host when it is on no screen.
  Stage stage() const;
  // Where its layers went: a presenter that has left the screen since (a
  // popped page) must still be able to take off what it put there.
  Stage layerStage() const;
  // After a withdrawal, the uncovered controller comes on screen again; keep
  // lives until then.
  void scheduleUncovered(const Stage& stage, bool animated, std::shared_ptr<void> keep);

  std::shared_ptr<View> view_;
  NavigationItem navigationItem_;
  bool hidesBottomBarWhenPushed_ = false;
  std::weak_ptr<NavigationController> navigationController_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  Stage presentedOn_;
};

}  // namespace pwk
