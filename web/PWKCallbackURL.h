#pragma once

#include <map>
#include <optional>
#include <string>

namespace pwk {

using BridgeParams = std::map<std::string, std::string>;

// A bridge URL (pwkcallback://command?key=value&...) taken apart. Values are
// kept exactly as written; consumers decide whether to decode them.
class PWKCallbackURL {
 public:
  explicit PWKCallbackURL(const std::string& url);  // initWithUrl:

  std::optional<std::string> getParamNamed(const std::string& key) const;
  const std::optional<std::string>& methodName() const { return methodName_; }
  const BridgeParams& methodParams() const { return methodParams_; }

  // The text after the first "?", or the whole text when there is none.
  static std::string queryText(const std::string& url);
  // The URL's host (the command), exact case; absent when it has none.
  static std::optional<std::string> hostOf(const std::string& url);

 private:
  std::optional<std::string> methodName_;
  BridgeParams methodParams_;
};

// Percent-decodes one value as UTF-8. "+" stays "+". Nothing when an escape is
// malformed or the decoded bytes are not UTF-8.
std::optional<std::string> URLDecodedString(const std::string& text);

}  // namespace pwk
