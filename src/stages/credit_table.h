#pragma once
#include <array>

// The credits page's table: who made this program and what it stands on. The program draws it
// as it is; the content tools write the same rows into the pack's "credit.ini".
namespace tam::credits {

struct CreditRow {
  const char* role;
  const char* name;
};

inline constexpr const char* kHeading1 = "Tambala for Linux";
inline constexpr std::array<CreditRow, 7> kBlock1 = {{
    {"Project Manager", "The Tambala developers"},
    {"Program", "The Tambala developers"},
    {"Sound Manager", "soundgen, musicgen"},
    {"Interface Design", "artgen over cairo"},
    {"Original Graphics", "artgen, palette.txt"},
    {"Tam Creator", "tamc song compiler"},
    {"Leading Tester", "GoogleTest and CTest"},
}};

inline constexpr const char* kHeading2 = "The free software we stand on";
inline constexpr std::array<CreditRow, 10> kBlock2 = {{
    {"Project Manager", "Debian GNU/Linux"},
    {"Web Master", "cpp-httplib"},
    {"Web Producer", "SQLite"},
    {"Web Program", "libcurl"},
    {"General Contents & Design", "cairo, DejaVu, Nanum"},
    {"Sound & Music Contents", "FluidSynth, GM sound"},
    {"Marketing & P.R.", "The Tambala README"},
    {"DB Program", "libsodium"},
    {"Authoring", "libsndfile"},
    {"Technical Support", "SDL2"},
}};

inline constexpr const char* kSpecialThanks = "Special Thanks";
inline constexpr const char* kThanksLine =
    "Frank Wen for the Fluid R3 GM soundfont, and Debian's package maintainers";

// One record of "credit.ini": role, name and the group heading, zero-padded, 246 bytes.
inline constexpr int kRecordBytes = 246;
inline constexpr int kRoleBytes = 64, kNameBytes = 64, kGroupBytes = kRecordBytes - kRoleBytes - kNameBytes;

}  // namespace tam::credits
