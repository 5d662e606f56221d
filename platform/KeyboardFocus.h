#pragma once

#include <memory>
#include <vector>

#include "platform/View.h"

namespace pwk {

class WebView;

// The web view a person's keys go to: the front-most one of the screen seen
// on top. That screen is the top modal layer, or with none the top page;
// within it, a view laid later lies over those laid before it, and over the
// view it was laid on. Nothing when the screen on top holds no web view
// (a host screen whose wall has not come yet): keys then reach nothing,
// rather than a screen hidden under it.
std::shared_ptr<WebView> keyboardHolder(const std::vector<std::shared_ptr<View>>& pages,
                                        const std::vector<std::shared_ptr<View>>& modals);

}  // namespace pwk
