#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tam::rankd {

// The fields of an application/x-www-form-urlencoded body ("+" is a space, "%XX" a byte); nullopt
// for a bad escape or a field given twice.
std::optional<std::map<std::string, std::string>> ParseFormFields(std::string_view body);

}  // namespace tam::rankd
