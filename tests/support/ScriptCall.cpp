#include "tests/support/ScriptCall.h"

#include <cstdlib>

#include "config/Config.h"

namespace pwk::test {

namespace {

// Encodes in 1 to 3 bytes. For example, 0xE9 becomes 0xC3 (0xC0 | 3) followed by 0xA9 (0x80 |
// 0x29).
void appendUTF8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::optional<std::vector<std::string>> scriptCallArguments(const std::string& script,
                                                            const std::string& name) {
  // The script must start with the name and an opening parenthesis.
  if (script.compare(0, name.size() + 1, name + "(") != 0) return std::nullopt;
  std::vector<std::string> args;
  std::size_t i = name.size() + 1;
  while (true) {
    if (i >= script.size() || script[i] != '\'') return std::nullopt;
    ++i;
    std::string value;
    while (true) {
      if (i >= script.size()) return std::nullopt;
      char c = script[i++];
      if (c == '\'') break;
      if (c == '\n' || c == '\r') return std::nullopt;  // a line break ends no literal
      if (c != '\\') {
        value += c;
        continue;
      }
      if (i >= script.size()) return std::nullopt;
      char e = script[i++];
      switch (e) {
        case 'n':
          value += '\n';
          break;
        case 'r':
          value += '\r';
          break;
        case 'u': {
          if (i + 4 > script.size()) return std::nullopt;
          appendUTF8(value, static_cast<unsigned>(std::strtoul(script.substr(i, 4).c_str(), nullptr, 16)));
          i += 4;
          break;
        }
        default:
          value += e;  // \\ \' \/ \" stand for the character itself
      }
    }
    args.push_back(value);
    // Arguments must be separated by exactly a comma and one space.
    if (script.compare(i, 2, ", ") == 0) {
      i += 2;
      continue;
    }
    // The closing parenthesis must be the last character; any trailing text fails the match.
    if (script.compare(i, std::string::npos, ")") == 0) return args;
    return std::nullopt;
  }
}

std::optional<std::string> scriptRunWhere(const std::string& script, const std::string& condition) {
  // For condition "x" the script must read "if (x) {\n", then the body, then "\n}". The size check
  // stops the head and the tail from overlapping.
  const std::string head = "if (" + condition + ") {\n", tail = "\n}";
  if (script.size() < head.size() + tail.size() || script.compare(0, head.size(), head) != 0 ||
      script.compare(script.size() - tail.size(), tail.size(), tail) != 0)
    return std::nullopt;
  return script.substr(head.size(), script.size() - head.size() - tail.size());
}

std::string serviceDocumentCheck() { return "location.origin === \"" + config::serviceOrigin() + "\""; }

}  // namespace pwk::test
