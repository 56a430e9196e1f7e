#pragma once
#include <array>
#include <cstdint>

namespace tam {

// Palette indexes of the play screen.
struct NoteColour {
  uint8_t c0, c1, c2;
};
// By lane code: the note's middle, edge and rim colours.
inline constexpr std::array<NoteColour, 16> kNoteColours = {{
    {139, 215, 89}, {134, 9, 5}, {95, 94, 89}, {104, 107, 128}, {73, 71, 69}, {159, 173, 205},
    {57, 67, 70}, {122, 123, 128}, {49, 45, 42}, {188, 222, 221}, {36, 26, 31}, {163, 164, 169},
    {33, 34, 35}, {228, 229, 230}, {21, 22, 233}, {225, 230, 220},
}};
// Ten fade steps of each judgement text, indexed like JudgementKind (Good, Fault, Hit, Miss).
inline constexpr std::array<std::array<uint8_t, 10>, 4> kJudgementFades = {{
    {49, 47, 48, 46, 45, 42, 38, 35, 41, 43},
    {254, 254, 254, 251, 250, 246, 29, 43, 43, 43},
    {201, 201, 201, 199, 198, 197, 207, 180, 180, 180},
    {75, 75, 75, 85, 77, 73, 71, 74, 60, 82},
}};
inline constexpr uint8_t kShadowColour = 207;
inline constexpr uint8_t kSpeedDigitColour = 58;
inline constexpr uint8_t kPlayerNameColour = 47;

}  // namespace tam
