/*
 * Loads views lazily and runs modal presentation. A controller finds its stage (host and main
 * queue) from a navigation controller or up its presenter chain. Presenting keeps the presented
 * controller strongly, the presenter weakly, and the stage used. Withdrawing splices the chain:
 * whatever this controller presents passes to its presenter, which is told it appears only when
 * nothing is left above it.
 */
#include "platform/ViewController.h"

#include "platform/Dispatch.h"
#include "platform/NavigationController.h"

namespace pwk {

std::shared_ptr<View> ViewController::view() {
  // If a loadView override leaves view_ null, every call runs loadView and viewDidLoad again.
  if (!view_) {
    loadView();
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { view_ = std::make_shared<View>(); }

ViewController::Stage ViewController::stage() const {
  if (auto* nav = dynamic_cast<const NavigationController*>(this)) return {&nav->host(), nav->mainQueue()};
  if (auto nav = navigationController()) return nav->stage();
  if (auto presenter = presentingViewController()) return presenter->stage();
  return {};
}

ViewController::Stage ViewController::layerStage() const {
  Stage stage = this->stage();
  // A presenter that has left the screen (no host now) falls back to the stage saved when it
  // presented.
  return stage.host ? stage : presentedOn_;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
  if (!vc || vc.get() == this || presented_ || vc->presentingViewController() || vc->navigationController())
    return;
  Stage stage = this->stage();
  if (!stage.host || !stage.main) return;
  presented_ = vc;
  presentedOn_ = stage;
  vc->presenting_ = weak_from_this();
  stage.host->presentModal(vc->view(), animated);
  std::weak_ptr<ViewController> weak = vc;
  stage.main->async([weak, animated, completion = std::move(completion)] {
    // A controller dismissed before its turn came never appeared.
    if (auto shown = weak.lock(); shown && shown->presentingViewController()) shown->viewDidAppear(animated);
    if (completion) completion();
  });
}

void ViewController::presentModalViewController(std::shared_ptr<ViewController> vc, bool animated) {
  presentViewController(std::move(vc), animated, nullptr);
}

void ViewController::withdrawFromPresentation(bool animated) {
  auto presenter = presentingViewController();
  if (!presenter) return;
  // The presenter's reference may be the last one.
  auto keep = shared_from_this();
  Stage stage = presenter->layerStage();
  // The isViewLoaded check avoids loading a view only to dismiss it.
  if (stage.host && isViewLoaded()) stage.host->dismissModal(*view(), animated);
  auto above = std::move(presented_);
  presented_.reset();
  presenting_.reset();
  // Example: A presents B, which presents C; when B withdraws, A presents C, C's presenter becomes
  // A, and A gets no viewDidAppear.
  presenter->presented_ = above;
  if (above) {
    above->presenting_ = presenter;
    return;
  }
  // keep holds this controller until the queued turn, since the presenter may have held its last
  // reference.
  presenter->scheduleUncovered(stage, animated, keep);
}

void ViewController::scheduleUncovered(const Stage& stage, bool animated, std::shared_ptr<void> keep) {
  // Without a queue nothing is scheduled and keep is released at once.
  if (!stage.main) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  stage.main->async([weak, keep = std::move(keep), animated] {
    if (auto uncovered = weak.lock()) {
      // A page in a navigation stack is uncovered through its stack, which
      // tells the page now on top, as after a pop.
      if (auto nav = uncovered->navigationController()) {
        nav->viewDidAppear(animated);
      } else {
        uncovered->viewDidAppear(animated);
      }
    }
  });
}

}  // namespace pwk
