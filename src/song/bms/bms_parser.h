#pragma once
#include <cstdint>
#include <random>
#include <span>

#include "song/bms/bms_chart.h"

namespace tam::bms {

enum class ParseMode {
  kHeader,  // header commands and definitions only; channel data lines are passed over
  kFull,    // also every object of the channel data lines
};

// Reads a Be-Music Script file's bytes. Never fails: what cannot be read is skipped and counted
// (the caller decides from `command_lines` whether the bytes were a chart at all). #RANDOM
// draws from `generator`. Texts come out in UTF-8, in one encoding decided for the whole file.
BmsChart ParseBms(std::span<const uint8_t> bytes, ParseMode mode, std::mt19937& generator);
// The same read into `chart`, which must be as ResetChart leaves it (or freshly made): a
// reader that reads many charts keeps one chart and its allocations.
void ParseBmsInto(std::span<const uint8_t> bytes, ParseMode mode, std::mt19937& generator, BmsChart& chart);
// Makes `chart` equal to a freshly made BmsChart, touching only what the reads since the last
// reset set (the definitions and measures they name), not every one of the 1,296 definitions.
void ResetChart(BmsChart& chart);

// "1.5" or "0.75" as millionths (1500000); nullopt when it is not a positive decimal number.
// Digits past the sixth decimal are rounded, halves up.
std::optional<int64_t> ParseMillionths(std::string_view text);

}  // namespace tam::bms
