#pragma once

#include <cstddef>
#include <string>

namespace pwk {

// Outside text (an address, a setting, a value from a page) as it may appear in
// a log line or on the terminal: in double quotes, with every byte that could
// end the line, move the cursor or restyle a terminal written as an escape
// (\n, \x1b, \u2028 ...), invalid UTF-8 bytes as \xHH, and a value longer than
// `limit` bytes cut at a character there, with an ellipsis and its full size:
// "aaaa…" (61440 bytes). Without this a value could forge a second line or
// hide the one it is in, and one long address repeated could fill the disk.
std::string quotedText(const std::string& value, std::size_t limit = 200);

}  // namespace pwk
