// Writes the seed corpus of settings_file_fuzz: settings files of our own writer holding what the
// program stores (numbers, texts with every kind of byte, protected bytes), and a hand-edited one
// with comments, blanks, a repeated name and damaged lines.
// Usage: settings_file_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/settings_file.h"

namespace {

using tam::platform::RegistryKey;
using tam::platform::ValueType;

RegistryKey::Value Number(const char* name, uint32_t number) { return {name, ValueType::kDword, number, {}}; }
RegistryKey::Value String(const char* name, std::string_view text) {
  return {name, ValueType::kString, 0, {text.begin(), text.end()}};
}
RegistryKey::Value Sealed(const char* name, std::vector<uint8_t> bytes) {
  return {name, ValueType::kProtected, 0, std::move(bytes)};
}

}  // namespace

int main(int argc, char** argv) {
  using tam::fuzz::Text;
  using tam::platform::FormatSettingsFile;
  std::vector<uint8_t> sealed(56);
  for (size_t i = 0; i < sealed.size(); ++i) sealed[i] = static_cast<uint8_t>(i * 37);
  const std::string program = FormatSettingsFile({
      String("USERID", "Player One"), Number("KEY0", 30), Number("KEY1", 31), Number("SPEED", 0xFFFFFFFE),
      Number("VOLUME", 100), Number("MASCOT", 5), String("LASTMUSIC", "/home/p/Album/Classics/ode.tam"),
      String("TAMID", ""), Sealed("TAMPASS", sealed), Number("SAVEPASS", 1),
      String("SOUNDFONT", "/usr/share/sounds/sf2/FluidR3_GM.sf2"), Number("REVERB", 0),
  });
  static constexpr char kEveryKind[] = "\x00\x01\"\\\x7F\xC3\xA9\xED\x95\x9C q";
  const std::string bytes = FormatSettingsFile({
      String("USERID", std::string_view(kEveryKind, sizeof kEveryKind - 1)), Sealed("EMPTY", {}),
      Number("MAX", 0xFFFFFFFF),
  });
  const std::string edited =
      "# edited by hand\n\n   \t\nspeed dword 3\r\nSPEED dword 4\nbad line\nNAME string \"unterminated\n"
      "N2 string \"a\\x4\" \nN3 protected !!!\nN4 dword 99999999999\nN5 string \"ok\"   \t\n";
  return tam::fuzz::WriteSeeds(argc, argv,
                               {{"program", Text(program)}, {"bytes", Text(bytes)}, {"edited", Text(edited)}});
}
