/*
 * Shortens a text from its end one character at a time and measures each candidate whole, ellipsis
 * included, so the widths of single characters needn't add up.
 */
#include "gfx/fit_text.h"

namespace tam {

std::string FitText(const std::string& text, int max_width, const std::function<int(std::string_view)>& width,
                    std::string_view ellipsis) {
  if (width(text) <= max_width) return text;
  size_t keep = text.size();
  while (keep > 0) {
    // Step back over one UTF-8 character (its continuation bytes are 10xxxxxx).
    --keep;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    // Spaces before the cut are dropped: "ab cd" cut after "ab " becomes "ab...".
    std::string cut = text.substr(0, keep);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    cut += ellipsis;
    if (width(cut) <= max_width) return cut;
  }
  const std::string alone(ellipsis);
  return width(alone) <= max_width ? alone : std::string();
}

}  // namespace tam
