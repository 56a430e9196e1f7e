#pragma once

// Where the select screen draws its pictures and texts and where it reacts to the mouse; the
// art is laid out around these numbers (right/bottom exclusive unless said otherwise).
namespace tam::tools::artgen::select {

// The song list: text clip, highlight bar reach, ranking icons' column and the scrollbar track.
inline constexpr int kListLeft = 438, kListTop = 127, kListRight = 611, kListBottom = 421;
inline constexpr int kBarLeft = 437, kBarRight = 613, kLineTop = 128, kLineH = 14, kLines = 21;
inline constexpr int kRankX = 417, kRankW = 18, kRankH = 13;
inline constexpr int kTrackLeft = 616, kTrackRight = 623, kTrackTop = 128, kTrackBottom = 427;

// The song info board (texts from x 25) and its level meter.
inline constexpr int kLevelX = 361, kLevelY = 79, kLevelW = 64, kLevelH = 14;
// The part board: instrument picture, counter and name row, and the mode pictures.
inline constexpr int kInstX = 443, kInstY = 20;
inline constexpr int kInstModeX = 461, kInstModeY = 45, kInstModeW = 152, kInstModeH = 48;
inline constexpr int kSynthModeX = 459, kSynthModeY = 44, kSynthModeW = 156, kSynthModeH = 50;
inline constexpr int kModeLineY = 105;
// The script-mode icons: their backdrop and one row per icon (x, y, w, h).
inline constexpr int kIconBgX = 444, kIconBgY = 18, kIconBgW = 176, kIconBgH = 96;
struct Box {
  int x, y, w, h;
};
inline constexpr Box kIcons[5] = {{449, 18, 164, 15},
                                  {444, 34, 174, 20},
                                  {449, 56, 164, 16},
                                  {449, 74, 164, 18},
                                  {443, 94, 176, 18}};

// The song kind buttons (pictures drawn for the chosen kind) and the hovered-button pictures.
inline constexpr Box kKindButtons[2] = {{13, 128, 71, 53}, {13, 191, 71, 53}};
inline constexpr Box kHover[4] = {{290, 295, 12, 13},
                                  {357, 295, 12, 13},
                                  {437, 436, 89, 28},
                                  {537, 436, 89, 28}};

// The player card: mascot picture, its name, the name field and the part picture beside it.
inline constexpr int kMascotX = 291, kMascotY = 232, kMascotW = 76, kMascotH = 60;
inline constexpr int kMascotNameX = 328, kMascotNameY = 301;
inline constexpr int kNameLeft = 312, kNameTop = 220, kNameRight = 366, kNameBottom = 228;
inline constexpr int kNameCentreX = 337, kNameCentreY = 224;
inline constexpr int kCardInstX = 287, kCardInstY = 214;

}  // namespace tam::tools::artgen::select
