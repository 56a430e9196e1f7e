// tamc: the song compiler. A Standard MIDI File in, a song file (.tam) out; `tamc --help`
// explains the options and how the parts, lanes, hold notes and the mix part are made.
// Exit codes: 0 done, 1 the output could not be written, 2 bad arguments or bad input.
#include <iostream>
#include <string>
#include <vector>

#include "tamc/tamc_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tam::tools::RunTamc(args, std::cout, std::cerr);
}
