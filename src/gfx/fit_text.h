#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tam {

// `text` as it fits a field `max_width` pixels wide when measured by `width`: unchanged when it
// fits, otherwise cut after a whole UTF-8 character and ended with `ellipsis`, so that the whole
// of it stays inside the field; "" when not even the ellipsis fits.
std::string FitText(const std::string& text, int max_width, const std::function<int(std::string_view)>& width,
                    std::string_view ellipsis = "...");

}  // namespace tam
