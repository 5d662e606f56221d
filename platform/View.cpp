/*
 * Keeps the view tree consistent: a view owns its subviews through shared pointers, while each
 * subview points back at its parent with a raw pointer that addSubview, removeFromSuperview and
 * the destructor set or clear. keepAlive and letGo hold arbitrary owners, matched by address.
 * ScrollView records the user's drags and passes them to weakly held observers.
 */
#include "platform/View.h"

#include <algorithm>

namespace pwk {

View::~View() {
  // Subviews can outlive this view with their other owners; they must not
  // point back at it.
  for (auto& sub : subviews_) sub->superview_ = nullptr;
}

void View::addSubview(std::shared_ptr<View> view) {
  // Null and self are ignored; re-adding a subview to its own parent removes and appends it again,
  // so it ends up on top.
  if (!view || view.get() == this) return;
  // Detaching first means a view is never listed by two parents at once.
  view->removeFromSuperview();
  view->superview_ = this;
  subviews_.push_back(std::move(view));
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // The parent's list may hold the last reference to this view.
  auto keep = weak_from_this().lock();
  parent->willRemoveSubview(*this);
  std::erase_if(parent->subviews_, [this](const auto& sub) { return sub.get() == this; });
  superview_ = nullptr;
  parent->didRemoveSubview();
}

void View::keepAlive(std::shared_ptr<void> owner) {
  // Null is ignored and an owner already kept is kept only once.
  if (owner && std::none_of(kept_.begin(), kept_.end(), [&owner](const auto& k) { return k == owner; }))
    kept_.push_back(std::move(owner));
}

std::shared_ptr<void> View::letGo(const void* owner) {
  auto it = std::find_if(kept_.begin(), kept_.end(), [owner](const auto& k) { return k.get() == owner; });
  if (it == kept_.end()) return nullptr;
  auto kept = std::move(*it);
  kept_.erase(it);
  return kept;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Depth first, this view before its subviews and subviews in order, so the first match in that
  // order wins.
  if (tag_ == tag) return shared_from_this();
  for (auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void ScrollView::addObserver(std::weak_ptr<ScrollViewObserver> observer) {
  observers_.push_back(std::move(observer));
}

template <class Fn>
void ScrollView::notify(Fn fn) {
  // Observers are held weakly: a released one is dropped, never called.
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  // A copy is walked because a callback may add an observer, and appending to observers_ could
  // invalidate the loop's iterators.
  auto snapshot = observers_;
  for (auto& weak : snapshot) {
    if (auto observer = weak.lock()) fn(*observer);
  }
}

void ScrollView::userDragged(double contentOffsetY) {
  dragging_ = true;
  contentOffsetY_ = contentOffsetY;
  notify([this](ScrollViewObserver& o) { o.scrollViewDidScroll(*this); });
}

void ScrollView::userEndedDragging() {
  dragging_ = false;
  notify([this](ScrollViewObserver& o) { o.scrollViewDidEndDragging(*this); });
}

}  // namespace pwk
