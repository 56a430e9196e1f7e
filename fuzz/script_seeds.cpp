// Writes the seed corpus of script_fuzz: the scripts of the repository (the demonstration and
// the end-to-end tests') and one using every action.
// Usage: script_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/byte_io.h"

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  for (const char* file : {"scripts/demo.script", "tests/e2e/main_menu.script"}) {
    // Scripts are found from the source folder. One that cannot be read stops the program before
    // WriteSeeds, so no partial corpus is written.
    auto bytes = tam::platform::ReadWholeFile(std::string(TAMBALA_SOURCE_DIR) + "/" + file);
    if (!bytes) {
      std::fprintf(stderr, "cannot read %s\n", file);
      return 1;
    }
    std::string name = file;
    // The seed takes the file's base name: the last slash of "scripts/demo.script" is at 7, so the
    // name starts at 8. Without a slash, npos + 1 wraps to 0 and keeps the whole name. Two scripts
    // with one base name would share a seed name.
    seeds.emplace_back(name.substr(name.rfind('/') + 1), std::move(*bytes));
  }
  // Key names in both cases, a trailing comment and one CRLF line are deliberate variety; keep
  // them when adding actions.
  seeds.emplace_back("every_action.script",
                     tam::fuzz::Text("# every action\nwait 3\nwait-ms 250\nkey Enter\nkey-down Up\nkey-up up\n"
                                     "key Semicolon  # an alias\ntext Hello, World!\nmouse-move 10 20\n"
                                     "mouse-down 1 2\nmouse-up 3 4\nclick 320 240\npad 513 7\n"
                                     "shot out.png\r\nkey F8\nquit\n"));
  // Both attach lines come before the lines that use numbers 1 and 2, and number 1 is used again
  // after 2 is detached.
  seeds.emplace_back("controllers.script",
                     tam::fuzz::Text("controller-attach gamepad Test Pad\ncontroller-attach joystick 7 1 0 Seven Keys\n"
                                     "wait 2\ncontroller-down 1 dpleft\nwait-ms 5\ncontroller-up 1 dpleft\n"
                                     "controller-down 2 +a1\ncontroller-down 2 h1up\ncontroller-up 2 b7\n"
                                     "controller-detach 2\ncontroller-down 1 +lefttrigger\n"));
  return tam::fuzz::WriteSeeds(argc, argv, seeds);
}
