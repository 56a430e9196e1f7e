#pragma once

// Where the options screen draws its items and dialogs and where they react to the mouse
// (right/bottom exclusive); the art is laid out around these numbers.
namespace tam::tools::artgen::option {

struct Box {
  int left, top, right, bottom;
  const char* label;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The six settings and the way back; pictures 0..3 of a setting are drawn at its corner. LATENCY
// hangs at the lower left, beside RANKING SERVER: the one place left free beside the others' hints.
inline constexpr int kItemCount = 6;
inline constexpr Box kItems[kItemCount] = {{211, 128, 440, 165, "NOTE SPEED"},
                                           {279, 198, 508, 235, "VOLUME"},
                                           {243, 273, 472, 310, "MIDI OUTPUT"},
                                           {150, 343, 379, 380, "NOTE KEYS"},
                                           {232, 403, 461, 440, "RANKING SERVER"},
                                           {40, 403, 224, 440, "LATENCY"}};
inline constexpr int kLatencyItem = 5;
inline constexpr Box kExit{538, 436, 625, 463, "BACK"};

// The dialogs: their rectangles, buttons (in the program's order) and fields.
struct Dialog {
  const char* file;    // background picture
  const char* prefix;  // button highlight pictures, "<prefix>%d.bmp"
  Box rect;
  int button_count;
  Box buttons[4];
};
inline constexpr Dialog kSpeed{"option_speed.bmp", "option_speed_btn", {205, 124, 451, 188, ""}, 4,
                               {{212, 154, 228, 172, "<"}, {423, 154, 439, 172, ">"},
                                {232, 149, 325, 177, "CANCEL"}, {327, 149, 421, 177, "OK"}}};
inline constexpr Dialog kVolume{"option_volume.bmp", "option_vol_btn", {273, 187, 519, 251, ""}, 4,
                                {{279, 219, 295, 237, "-"}, {491, 219, 507, 237, "+"},
                                 {300, 213, 393, 241, "CANCEL"}, {396, 213, 490, 241, "OK"}}};
inline constexpr Dialog kPort{"option_port.bmp", "option_port_btn", {110, 171, 536, 360, "MIDI OUTPUT PORT"}, 2,
                              {{228, 321, 323, 349, "CANCEL"}, {339, 321, 434, 349, "OK"}}};
inline constexpr Dialog kKey{"option_key.bmp", "option_key_btn", {109, 171, 535, 340, "NOTE KEYS"}, 3,
                             {{176, 302, 269, 329, "CANCEL"}, {274, 302, 367, 329, "DEFAULT"},
                              {373, 302, 466, 329, "OK"}}};
inline constexpr Dialog kRankHost{"option_rank.bmp", "option_rank_btn", {110, 304, 536, 446, "RANKING SERVER"}, 3,
                                  {{176, 410, 269, 437, "CANCEL"}, {274, 410, 367, 437, "CLEAR"},
                                   {373, 410, 466, 437, "OK"}}};
// The ranking server's address field (one line of the small bitmap font) and the line under it.
inline constexpr Box kRankHostField{124, 362, 512, 380, ""};
inline constexpr Box kRankHostNote{124, 384, 512, 396, ""};
// The gauges (the gauge picture is their size) and the port list field (eight 16-pixel rows).
inline constexpr Box kSpeedGauge{218, 134, 434, 146, ""};
inline constexpr Box kVolumeGauge{286, 197, 502, 209, ""};
inline constexpr Box kPortList{124, 185, 513, 313, ""};
// Key box i: (140 + 52 i, 256)-(182 + 52 i, 284).
inline constexpr int kKeyBoxLeft = 140, kKeyBoxStep = 52, kKeyBoxTop = 256, kKeyBoxW = 42, kKeyBoxH = 28;

}  // namespace tam::tools::artgen::option
