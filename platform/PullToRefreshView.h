#pragma once

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/SystemServices.h"
#include "platform/View.h"

namespace pwk {

class PullToRefreshView;

class PullToRefreshDelegate {
 public:
  virtual ~PullToRefreshDelegate() = default;
  // The user let go past the threshold: reload.
  virtual void pullToRefreshViewDidTriggerRefresh(PullToRefreshView& view) = 0;
};

// Pull-to-refresh for systems without a refresh control. It follows the
// content offset of the scroll view it observes.
class PullToRefreshView : public View, public ScrollViewObserver {
 public:
  enum class State { Idle, Pulling, Loading };
  static constexpr double kThreshold = 65;
  static constexpr double kLoadingInset = 60;

  PullToRefreshView(Rect frame, std::shared_ptr<SoundPlayer> sounds, std::shared_ptr<Clock> clock);

  void setDelegate(std::weak_ptr<PullToRefreshDelegate> delegate) { delegate_ = std::move(delegate); }
  State state() const { return state_; }
  const std::string& statusText() const { return statusText_; }
  const std::string& lastUpdatedText() const { return lastUpdatedText_; }

  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ScrollView& scrollView) override;
  // Given while loading: back to idle.
  void endLoading(ScrollView& scrollView);

 private:
  void setState(State state);
  std::shared_ptr<SoundPlayer> sounds_;
  std::shared_ptr<Clock> clock_;
  std::weak_ptr<PullToRefreshDelegate> delegate_;
  State state_ = State::Idle;
  std::string statusText_;
  std::string lastUpdatedText_;
};

}  // namespace pwk
