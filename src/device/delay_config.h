#pragma once
#include <string>

namespace tam {

// The number of port writes per delay step of the keyboard protocol, from the text file `path`
// holding one decimal integer 0..10; a missing or unreadable file, anything else in it, or a
// number out of range gives 1.
int ReadDelayCount(const std::string& path);

}  // namespace tam
