#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tam::platform {

// `text` up to its first NUL, cut to at most `max_bytes` bytes; the cut never splits a UTF-8
// sequence, so a cut name still draws.
std::string FitToField(std::string_view text, size_t max_bytes);

}  // namespace tam::platform
