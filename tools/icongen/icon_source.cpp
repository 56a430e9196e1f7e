/*
 * Turns the text of the icon source into an IconSource, working line by line on the words that
 * SplitSourceLines returns. The first word selects the kind of line, icon or note, and the
 * remaining words are key=value pairs, after a name in the case of an icon. Parsing stops at the
 * first bad line with a message naming file and line. Notes are not tied to an icon: they go into
 * one list of their own, whatever the order of the lines.
 */
#include "icon_source.h"

#include <cstdlib>

#include "common/text_lines.h"

namespace tam::tools::icongen {
namespace {

// Reads RRGGBB without a prefix: "ff8000" gives 1, 128/255, 0. The length test rejects short forms
// such as "fff", and the test of end rejects text where the number stops early, as in "12g456". On
// failure *out is left as it was.
bool ParseColour(const std::string& text, art::Rgb* out) {
  if (text.size() != 6) return false;
  char* end = nullptr;
  const unsigned long rgb = std::strtoul(text.c_str(), &end, 16);
  if (!end || *end != 0) return false;
  *out = art::Hex(static_cast<uint32_t>(rgb));
  return true;
}

}  // namespace

bool ParseIconSource(const std::string& text, const std::string& file, IconSource* out,
                     std::string* error) {
  *out = {};
  for (const SourceLine& line : SplitSourceLines(text)) {
    // Returns false so that each check below can set the message and leave in one statement.
    auto fail = [&](const std::string& message) {
      *error = SourceError(file, line.number, message);
      return false;
    };
    // Relies on SplitSourceLines returning lines with at least one word.
    const std::string& kind = line.words[0];
    if (kind == "icon") {
      // Six words: the kind, the name and four colours.
      if (line.words.size() != 6) return fail("icon takes a name and top=, bottom=, rim=, line=");
      IconStyle style;
      style.name = line.words[1];
      int seen = 0;
      for (size_t i = 2; i < line.words.size(); ++i) {
        const auto kv = SplitKeyValue(line.words[i]);
        // Picks the field that the key names. A word without a key and value, or with an unknown
        // key, gives null and is rejected just below.
        art::Rgb* target = !kv                    ? nullptr
                           : kv->key == "top"    ? &style.top
                           : kv->key == "bottom" ? &style.bottom
                           : kv->key == "rim"    ? &style.rim
                           : kv->key == "line"   ? &style.line
                                                 : nullptr;
        if (!target || !ParseColour(kv->value, target)) return fail("bad icon value " + line.words[i]);
        ++seen;
      }
      if (seen != 4 || style.name.empty()) return fail("icon takes a name and top=, bottom=, rim=, line=");
      out->icons.push_back(style);
    } else if (kind == "note") {
      IconNote note;
      bool has_lane = false, has_at = false, has_colour = false;
      for (size_t i = 1; i < line.words.size(); ++i) {
        const auto kv = SplitKeyValue(line.words[i]);
        if (!kv) return fail("bad note value " + line.words[i]);
        if (kv->key == "lane") {
          const auto lane = ParseInteger(kv->value);
          if (!lane || *lane < 0 || *lane > 6) return fail("a note's lane is 0..6");
          note.lane = *lane;
          has_lane = true;
        } else if (kv->key == "at" || kv->key == "hold") {
          const auto v = ParseNumber(kv->value);
          // Both ends are allowed: at = 0 is the top of the field and at = 1 the judgement line.
          if (!v || *v < 0 || *v > 1) return fail("a note's " + kv->key + " is 0..1");
          (kv->key == "at" ? note.at : note.hold) = *v;
          has_at = has_at || kv->key == "at";
        } else if (kv->key == "colour") {
          if (!ParseColour(kv->value, &note.colour)) return fail("bad colour " + kv->value);
          has_colour = true;
        } else {
          return fail("unknown note value " + kv->key);
        }
      }
      // hold may be left out; its default of 0 makes a plain note.
      if (!has_lane || !has_at || !has_colour) return fail("a note needs lane=, at= and colour=");
      out->notes.push_back(note);
    } else {
      return fail("unknown line " + kind);
    }
  }
  // At least one icon is required, but a source without notes is accepted. After a failure *out
  // may hold the lines read so far, so use it only when the result is true.
  if (out->icons.empty()) {
    *error = file + ": no icon";
    return false;
  }
  return true;
}

}  // namespace tam::tools::icongen
