#pragma once

namespace tam {

// The two editions built from one source differ only in these.
struct Edition {
  const char* name;          // "1.0P" or "1.0Easy"
  const char* version_text;  // shown on the main menu
  int hit_threshold;         // a press of more points than this counts as Hit
  const char* program_name;  // the executable and its single-instance name
  const char* title;         // the window's title, as the desktop entry names the edition
};

inline constexpr Edition kEdition10P{"1.0P", "Version 1.0P", 12, "tambala", "Tambala"};
inline constexpr Edition kEdition10Easy{"1.0Easy", "Version 1.0Easy", 8, "tambala-easy", "Tambala Easy"};

}  // namespace tam
