#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/View.h"

namespace pwk {

// A screen's action, given the control that sent it (nothing when the sender
// has no id in the file).
using InterfaceAction = std::function<void(const std::shared_ptr<View>& sender)>;
// A screen's actions by the handler names that its interface file uses.
using InterfaceActions = std::map<std::string, InterfaceAction>;

// A screen's view made from its interface file ("<name>.ui" in a bundle, in
// GtkBuilder's format): the object with the id "view" and its children.
struct InterfaceFileView {
  std::shared_ptr<View> view;                            // nothing when the file could not be used
  std::map<std::string, std::shared_ptr<View>> objects;  // by id, "view" included
  std::string error;                                     // why there is no view: one line naming the file
};

// One signal of an interface file, as the file names it.
struct InterfaceSignal {
  std::string objectId;
  std::string signal;
  std::string handler;
};

// "" when every signal's handler has an action; else the line that names each
// one without. A file with such a handler connects nothing at all: a screen
// with some of its buttons dead is worse than one that plainly failed.
std::string unknownHandlers(const std::string& file, const std::vector<InterfaceSignal>& signals,
                            const InterfaceActions& actions);

}  // namespace pwk
