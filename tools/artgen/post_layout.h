#pragma once

// Where the result screen draws its pictures and texts and where its buttons react to the
// mouse (right/bottom exclusive); the art is laid out around these numbers.
namespace tam::tools::artgen::post {

struct Button {
  int left, top, right, bottom;
  const char* label;
};
inline constexpr Button kButtons[4] = {{537, 318, 630, 351, "RECORD"},
                                       {536, 357, 630, 389, "SEND"},
                                       {537, 397, 626, 424, "RETRY"},
                                       {537, 436, 626, 462, "SELECT"}};

// The ranking list: the top row at y 120, the others 18 apart from 130 or 148 down to 292;
// each row's bar frame at (252, y - 3), its fill from x 254 up to 448, rows y + 1 to y + 7.
// The list's face stays one flat colour, since the rows move with the player's place.
inline constexpr int kBarW = 200, kBarH = 13;
inline constexpr int kListLeft = 100, kListTop = 106, kListRight = 506, kListBottom = 316;
// The judgement rows (labels from x 523, values right-aligned on 630, baselines 170 to 255).
inline constexpr int kCountsLeft = 514, kCountsTop = 150, kCountsRight = 636, kCountsBottom = 264;
// The place message (centred on x 300 from y 340) and the points line (y 375).
inline constexpr int kMessageLeft = 56, kMessageTop = 330, kMessageRight = 528, kMessageBottom = 394;

}  // namespace tam::tools::artgen::post
