/*
 * Tracks a pull gesture through three states from a scroll view's callbacks: dragging beyond
 * kThreshold arms it, releasing there starts loading and pins the top inset, and endLoading undoes
 * both, while setState keeps the texts in step.
 */
#include "platform/PullToRefreshView.h"

namespace pwk {

PullToRefreshView::PullToRefreshView(Rect frame, std::shared_ptr<SoundPlayer> sounds,
                                     std::shared_ptr<Clock> clock)
    : View(frame), sounds_(std::move(sounds)), clock_(std::move(clock)) {
  setState(State::Idle);
}

void PullToRefreshView::setState(State state) {
  state_ = state;
  switch (state) {
    case State::Idle:
      statusText_ = "下拉刷新...";
      // Stamped on each return to idle, so after endLoading it shows that moment.
      lastUpdatedText_ = "最后更新: " + clock_->formatMediumDateTime(clock_->now());
      break;
    case State::Pulling:
      statusText_ = "释放开始刷新...";
      break;
    case State::Loading:
      statusText_ = "正在加载...";
      break;
  }
}

void PullToRefreshView::scrollViewDidScroll(ScrollView& scrollView) {
  if (state_ == State::Loading || !scrollView.isDragging()) return;
  const double offset = scrollView.contentOffsetY();
  if (state_ == State::Pulling && offset > -kThreshold && offset < 0) {
    setState(State::Idle);
  } else if (state_ == State::Idle && offset < -kThreshold) {
    sounds_->play("psst1", "wav");
    setState(State::Pulling);
  }
}

void PullToRefreshView::scrollViewDidEndDragging(ScrollView& scrollView) {
  // Only the release offset is checked: -65 or lower starts loading even if Pulling was never
  // reached.
  if (state_ == State::Loading || scrollView.contentOffsetY() > -kThreshold) return;
  setState(State::Loading);
  scrollView.setContentInsetTop(kLoadingInset);
  // With no delegate left, the view stays Loading until endLoading is called.
  if (auto delegate = delegate_.lock()) delegate->pullToRefreshViewDidTriggerRefresh(*this);
}

void PullToRefreshView::endLoading(ScrollView& scrollView) {
  sounds_->play("pop", "wav");
  scrollView.setContentInsetTop(0);
  setState(State::Idle);
}

}  // namespace pwk
