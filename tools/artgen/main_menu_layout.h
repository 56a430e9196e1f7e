#pragma once
#include <array>

namespace tam::tools::artgen {

// Where the main menu draws its pictures and where its buttons react to the mouse; the art is
// laid out around these numbers.
struct MenuButton {
  const char* label;
  int highlight_x, highlight_y;  // where main_btn_N.bmp is drawn
  int highlight_w, highlight_h;  // the size we give that picture
  int left, top, right, bottom;  // hit rectangle, right and bottom exclusive
};

inline constexpr std::array<MenuButton, 5> kMenuButtons = {{
    {"PLAY", 75, 305, 78, 46, 0, 145, 212, 360},
    {"TUTORIAL", 235, 396, 130, 36, 197, 261, 372, 435},
    {"OPTIONS", 420, 375, 88, 34, 382, 283, 513, 415},
    {"CREDITS", 524, 287, 62, 24, 488, 214, 587, 314},
    {"EXIT", 538, 186, 45, 19, 513, 132, 584, 206},
}};

// The info screen (logo.bmp), drawn when Play or Credits is selected, and its dark window where
// the ripple is drawn again (clip rectangle in screen coordinates, right/bottom exclusive).
inline constexpr int kLogoX = 143, kLogoY = 24, kLogoW = 176, kLogoH = 212;
inline constexpr int kScreenLeft = 154, kScreenTop = 117, kScreenRight = 306, kScreenBottom = 229;
// The caption under the screen (logo2.bmp, with Play) and the tutorial's hint (logo3.bmp).
inline constexpr int kLogo2X = 143, kLogo2Y = 223, kLogo2W = 176, kLogo2H = 36;
inline constexpr int kLogo3X = 139, kLogo3Y = 305, kLogo3W = 126, kLogo3H = 58;

// The version text and web address are centred here, bottom-aligned, in index 226.
inline constexpr int kVersionY = 460, kAddressY = 470;

// Ripple colours by step: around the selected button, and inside the info screen.
inline constexpr std::array<int, 15> kRippleOuter = {16,  93, 95, 96, 130, 163, 138, 130,
                                                     129, 96, 94, 95, 93,  20,  16};
inline constexpr std::array<int, 15> kRippleScreen = {16, 16, 20, 20, 93, 95, 95, 93,
                                                      93, 20, 20, 16, 16, 16, 16};

}  // namespace tam::tools::artgen
