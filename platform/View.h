#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace pwk {

// A rectangle on screen with subviews. The state lives here so that tests can
// read it back; a desktop view overrides the setters to mirror it on a widget.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {}) : frame_(frame) {}
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const { return frame_; }
  virtual void setFrame(Rect frame) { frame_ = frame; }
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(Color color) { backgroundColor_ = color; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Lays the view over this one's content at its own frame, above the subviews
  // already there. A view has one superview: adding it elsewhere moves it.
  virtual void addSubview(std::shared_ptr<View> view);
  // Takes this view off its superview; nothing when it has none.
  void removeFromSuperview();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  // This view if it has the tag, else the first descendant that has it.
  std::shared_ptr<View> viewWithTag(int tag);

  // Keeps an owner alive for as long as this view lives, or until it is let
  // go: what is laid on a view may need something to stay that nothing else
  // holds, and must go with the view when the view goes.
  void keepAlive(std::shared_ptr<void> owner);
  // Returns the kept owner, no longer kept; nothing when it is not kept here.
  std::shared_ptr<void> letGo(const void* owner);

 protected:
  // Told before a subview leaves, so that a drawn view can take it off screen.
  virtual void willRemoveSubview(View& /*subview*/) {}
  // Told once a subview has left.
  virtual void didRemoveSubview() {}

 private:
  Rect frame_;
  std::optional<Color> backgroundColor_;
  int tag_ = 0;
  std::vector<std::shared_ptr<View>> subviews_;
  View* superview_ = nullptr;
  // Last: they go first, while the subviews they may refer to are still here.
  std::vector<std::shared_ptr<void>> kept_;
};

class ScrollView;

class ScrollViewObserver {
 public:
  virtual ~ScrollViewObserver() = default;
  virtual void scrollViewDidScroll(ScrollView& scrollView) = 0;
  virtual void scrollViewDidEndDragging(ScrollView& scrollView) = 0;
};

// The scrolling part of a web view. Offsets grow downwards: pulling the content
// down past its top gives a negative contentOffsetY.
class ScrollView : public View {
 public:
  using View::View;
  double contentOffsetY() const { return contentOffsetY_; }
  double contentInsetTop() const { return contentInsetTop_; }
  virtual void setContentInsetTop(double inset) { contentInsetTop_ = inset; }
  bool isDragging() const { return dragging_; }

  void addObserver(std::weak_ptr<ScrollViewObserver> observer);
  // Reports from the platform (or a test) about what the user does.
  void userDragged(double contentOffsetY);
  void userEndedDragging();

 private:
  template <class Fn>
  void notify(Fn fn);
  double contentOffsetY_ = 0;
  double contentInsetTop_ = 0;
  bool dragging_ = false;
  std::vector<std::weak_ptr<ScrollViewObserver>> observers_;
};

// A push button of the custom type: an image with an optional styled title.
class Button : public View {
 public:
  using View::View;
  struct Style {
    double titleFontSize = 0;  // the system font at this size
    Color titleColor;
    std::string backgroundImage;  // bundle image name
  };
  const Style& style() const { return style_; }
  virtual void setStyle(Style style) { style_ = std::move(style); }
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  // Touch-up-inside.
  void sendAction() {
    if (action_) action_();
  }

 private:
  Style style_;
  std::function<void()> action_;
};

// The pull-down refresh control of a scroll view.
class RefreshControl : public View {
 public:
  using View::View;
  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title) { title_ = title; }
  bool isRefreshing() const { return refreshing_; }
  virtual void endRefreshing() { refreshing_ = false; }
  // Value changed.
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  // The user pulled it: it starts refreshing and reports.
  void userPulled() {
    refreshing_ = true;
    if (action_) action_();
  }
  // How far down from its scroll view's top edge the control shows: below
  // whatever the page lays over that edge. The page says, as it lays out.
  double bandTop() const { return bandTop_; }
  virtual void setBandTop(double y) { bandTop_ = y; }

 private:
  std::string title_;
  bool refreshing_ = false;
  double bandTop_ = 0;
  std::function<void()> action_;
};

}  // namespace pwk
