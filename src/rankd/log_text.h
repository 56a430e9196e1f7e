#pragma once
#include <string>
#include <string_view>

namespace tam::rankd {

// `text` from a client made safe for a line of the request log: every byte outside printable
// ASCII becomes \xHH and a backslash \\, so a client can neither end a line, nor start a
// terminal escape sequence, nor make one escaped text look like another. Longer than
// `max_bytes`, it is cut there and ends with "...".
std::string LogText(std::string_view text, size_t max_bytes = 200);

}  // namespace tam::rankd
