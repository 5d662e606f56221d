/*
 * Builds the error line for interface-file signals whose handler has no action.
 */
#include "platform/InterfaceFile.h"

namespace pwk {

std::string unknownHandlers(const std::string& file, const std::vector<InterfaceSignal>& signals,
                            const InterfaceActions& actions) {
  std::string unknown;
  for (const auto& s : signals) {
    if (actions.count(s.handler)) continue;
    // Separator before every entry but the first, so two misses read "a" (…), "b" (…).
    unknown += unknown.empty() ? "" : ", ";
    unknown += "\"" + s.handler + "\" (" + s.signal + " of \"" + s.objectId + "\")";
  }
  if (unknown.empty()) return "";
  return file + ": no action for the handler " + unknown + "; nothing is connected";
}

}  // namespace pwk
