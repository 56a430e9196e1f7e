// Writes the seed corpus of song_file_fuzz: whole song files of our own writer.
// Usage: song_file_seeds <folder>
#include "fuzz_support.h"
#include "song_seed_files.h"

int main(int argc, char** argv) { return tam::fuzz::WriteSeeds(argc, argv, tam::fuzz::SeedSongs()); }
