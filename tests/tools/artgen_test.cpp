// Runs the artgen tool as the build does and checks every picture the opening, the main menu,
// the game, select, loading and result screens load: made, 8-bit, the master palette, sizes
// that fit where they are drawn, and transparent keys only where the screen must show through;
// for the game screen also the character palettes, the mascots' charinfo.ini and the note
// field's geometry; for the other screens that what they place by coordinates (list, buttons,
// name field, arrows) is what the picture shows there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "art/palette_source.h"
#include "platform/bmp_file.h"
#include "tools/tool_test_files.h"

namespace tam::tools::art {
namespace {

using platform::Bitmap;

double Lum(const platform::PaletteEntry& e) {
  return 0.299 * e.red + 0.587 * e.green + 0.114 * e.blue;
}

struct Placement {
  int x, y;                    // where the program draws the picture
  int max_w, max_h;            // the room it has there
  std::optional<uint8_t> key;  // transparent colour, if drawn with one
};

// The main menu buttons' highlight positions and hit rectangles.
struct Button {
  int x, y, left, top, right, bottom;
};
constexpr Button kButtons[5] = {{75, 305, 0, 145, 212, 360},
                                {235, 396, 197, 261, 372, 435},
                                {420, 375, 382, 283, 513, 415},
                                {524, 287, 488, 214, 587, 314},
                                {538, 186, 513, 132, 584, 206}};

// The game screen's layout: key pictures' x (all at y 439) and the EQ lamps' corners.
constexpr int kKeyX[7] = {205, 234, 266, 298, 326, 354, 377};
constexpr int kEqX[8] = {25, 20, 18, 26, 45, 76, 120, 166};
constexpr int kEqY[8] = {170, 191, 216, 247, 278, 302, 317, 311};
// The frames each mascot has (charinfo.ini must say the same).
constexpr int kMascotFrames = 13;

std::string MascotName(int character, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "C%02d%02d.bmp", character, frame);
  return name;
}

std::string FrameName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "TAM_LOGO%04d.bmp", n);
  return name;
}

std::string LevelName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Level%02d.bmp", n);
  return name;
}

// The result screen's buttons (right/bottom exclusive): record, send, retry, select.
struct PostRect {
  int left, top, right, bottom;
};
constexpr PostRect kPostButtons[4] = {
    {537, 318, 630, 351}, {536, 357, 630, 389}, {537, 397, 626, 424}, {537, 436, 626, 462}};

class ArtgenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new tools::testing::TempDir;
    const std::string tool = std::string(TAMBALA_BINARY_DIR) + "/tools/artgen";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is not built";
    const std::string command = tool + " --out " + dir_->Path("out") + " --palette " +
                                tools::testing::SourcePath("content/art/palette.txt") + " > " +
                                dir_->Path("log.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    auto palette = LoadPaletteSource(tools::testing::SourcePath("content/art/palette.txt"));
    ASSERT_TRUE(palette.source) << palette.error;
    palette_ = new PaletteSource(*palette.source);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete palette_;
    dir_ = nullptr;
    palette_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(palette_) << "artgen did not run"; }

  static std::optional<Bitmap> Load(const std::string& name) {
    return platform::ReadBmpFile(dir_->Path("out/" + name));
  }
  // Loads a picture that must exist, failing the test otherwise.
  static Bitmap Must(const std::string& name) {
    auto bitmap = Load(name);
    EXPECT_TRUE(bitmap) << name << " is missing or not an 8-bit bitmap";
    return bitmap ? *bitmap : Bitmap(1, 1);
  }

  static std::map<std::string, Placement> Pictures() {
    std::map<std::string, Placement> pictures = {
        {"pal0.bmp", {0, 0, 640, 480, std::nullopt}},
        {"DW_LOGO.bmp", {212, 147, 216, 186, std::nullopt}},
        {"bgmain.bmp", {0, 0, 640, 480, std::nullopt}},
        {"main_cursor.bmp", {0, 0, 32, 32, uint8_t{226}}},
        {"logo.bmp", {143, 24, 640 - 143, 480 - 24, std::nullopt}},
        {"logo2.bmp", {143, 223, 640 - 143, 480 - 223, uint8_t{255}}},
        {"logo3.bmp", {139, 305, 640 - 139, 480 - 305, uint8_t{255}}},
    };
    for (int n = 1; n <= 40; ++n) pictures[FrameName(n)] = {212, 147, 216, 186, std::nullopt};
    for (int i = 0; i < 5; ++i) {
      const Button& b = kButtons[i];
      // A highlight stays inside its button's hit rectangle, where the ripple does not reach.
      pictures["main_btn_" + std::to_string(i) + ".bmp"] = {b.x, b.y, b.right - b.x, b.bottom - b.y,
                                                            uint8_t{0}};
    }
    for (const auto& [name, place] : GamePictures()) pictures[name] = place;
    for (const auto& [name, place] : ScreenPictures()) pictures[name] = place;
    return pictures;
  }

  // The select, loading and result screens' pictures where they are drawn. Highlights and
  // buttons are exactly the size of the area that reacts to the mouse (inclusive ranges on the
  // select screen, exclusive rectangles on the result screen).
  static std::map<std::string, Placement> ScreenPictures() {
    std::map<std::string, Placement> pictures = {
        {"bgselect.bmp", {0, 0, 640, 480, std::nullopt}},
        {"bgpre.bmp", {0, 0, 640, 480, std::nullopt}},
        {"bgpost.bmp", {0, 0, 640, 480, std::nullopt}},
        {"select_cursor.bmp", {0, 0, 32, 32, uint8_t{255}}},
        {"Post_cursor.bmp", {0, 0, 32, 32, uint8_t{255}}},
        {"MODECD00.bmp", {13, 128, 71, 53, std::nullopt}},
        {"MODECD01.bmp", {13, 191, 71, 53, std::nullopt}},
        {"sel_btn_0.bmp", {290, 295, 12, 13, std::nullopt}},
        {"sel_btn_1.bmp", {357, 295, 12, 13, std::nullopt}},
        {"sel_btn_2.bmp", {437, 436, 89, 28, std::nullopt}},
        {"sel_btn_3.bmp", {537, 436, 89, 28, std::nullopt}},
        // The ranking mark stands left of the list, in one 14-pixel line.
        {"RANKING_ICON.bmp", {417, 128, 437 - 417, 14, std::nullopt}},
        // The part board ends at x 632 and above the list board (y 118).
        {"select_instmode.bmp", {461, 45, 632 - 461, 118 - 45, std::nullopt}},
        {"select_synthmode.bmp", {459, 44, 632 - 459, 118 - 44, std::nullopt}},
        {"BMX_ICONBG.bmp", {444, 18, 632 - 444, 118 - 18, uint8_t{239}}},
        {"BMX_ICON00.bmp", {449, 18, 632 - 449, 34 - 18, uint8_t{239}}},
        {"BMX_ICON01.bmp", {444, 34, 632 - 444, 56 - 34, uint8_t{239}}},
        {"BMX_ICON02.bmp", {449, 56, 632 - 449, 74 - 56, uint8_t{239}}},
        {"BMX_ICON03.bmp", {449, 74, 632 - 449, 94 - 74, uint8_t{239}}},
        {"BMX_ICON04.bmp", {443, 94, 632 - 443, 118 - 94, uint8_t{239}}},
        {"post_score_bar.bmp", {252, 117, 200, 18, std::nullopt}},
        {"post_record_button.bmp", {537, 318, 630 - 537, 351 - 318, std::nullopt}},
        {"post_send_button.bmp", {536, 357, 630 - 536, 389 - 357, std::nullopt}},
        // The record and send dialog: its two backgrounds fill its rectangle, the tick sits in
        // the save-password box, the lit buttons cover OK and Cancel.
        {"post_send_back.bmp", {150, 169, 489 - 150, 311 - 169, std::nullopt}},
        {"post_send_back1.bmp", {150, 169, 489 - 150, 311 - 169, std::nullopt}},
        {"post_send_check.bmp", {286, 264, 6, 6, std::nullopt}},
        {"post_send_ok.bmp", {335, 287, 367 - 335, 305 - 287, std::nullopt}},
        {"post_send_cancel.bmp", {397, 287, 476 - 397, 305 - 287, std::nullopt}},
    };
    // The level meter sits in the song board right of the texts, left of the part board.
    for (int n = 1; n <= 10; ++n) pictures[LevelName(n)] = {361, 79, 432 - 361, 118 - 79, std::nullopt};
    for (int i = 0; i < 4; ++i) {
      const auto& b = kPostButtons[i];
      pictures["post_btn" + std::to_string(i) + ".bmp"] = {b.left, b.top, b.right - b.left,
                                                           b.bottom - b.top, std::nullopt};
    }
    return pictures;
  }

  // The game screen's pictures where it draws them. Each has the room up to the next thing
  // drawn beside it: plates stop at the field (x 221) and their 33-pixel rows, instrument
  // pictures at the next part slot (23 pixels) and the screen's bottom, mascot frames are the
  // 76 x 60 the mascot object covers.
  static std::map<std::string, Placement> GamePictures() {
    std::map<std::string, Placement> pictures = {
        {"bggame.bmp", {0, 0, 640, 480, std::nullopt}},
        {"balloon.bmp", {442, 139, 155, 93, uint8_t{236}}},
        {"game_graph.bmp", {501, 68, 139, 16, std::nullopt}},
        {"game_graph2.bmp", {501, 68, 10, 16, uint8_t{236}}},
        {"Fun_ad0.bmp", {0, 116, 221, 33, std::nullopt}},
        // A practice play's board over the EQ meter, between the plates and the desk, left of the
        // field; the pause sign over the field, between its pillars.
        {"Practice.bmp", {4, 152, 221 - 4, 350 - 152, std::nullopt}},
        {"Pause.bmp", {232, 186, 409 - 232, 436 - 186, std::nullopt}},
    };
    for (int i = 0; i < 3; ++i) {
      pictures["Fun_aa" + std::to_string(i) + ".bmp"] = {0, 17, 221, 33, std::nullopt};
      pictures["Fun_ac" + std::to_string(i) + ".bmp"] = {0, 83, 221, 33, std::nullopt};
    }
    for (int i = 0; i < 2; ++i)
      pictures["Fun_ab" + std::to_string(i) + ".bmp"] = {0, 50, 221, 33, std::nullopt};
    for (int lane = 0; lane < 7; ++lane) {
      const int x = kKeyX[lane];
      pictures["Key_o" + std::to_string(lane) + ".bmp"] = {x, 439, 640 - x, 41, uint8_t{10}};
      pictures["Key_n" + std::to_string(lane) + ".bmp"] = {x, 439, 640 - x, 41, uint8_t{10}};
    }
    for (int i = 0; i < 5; ++i)
      pictures["BAR" + std::to_string(i) + ".bmp"] = {221, 138, 27, 290, std::nullopt};
    for (int i = 0; i < 8; ++i) {
      pictures["Eq_level" + std::to_string(i) + ".bmp"] = {kEqX[i], kEqY[i], 60, 60, std::nullopt};
    }
    for (int i = 0; i < 14; ++i)
      pictures["Inst" + std::to_string(i) + ".bmp"] = {474, 452, 23, 28, uint8_t{236}};
    for (int c = 0; c < 8; ++c) {
      for (int f = 0; f < kMascotFrames; ++f)
        pictures[MascotName(c, f)] = {478, 240, 76, 60, uint8_t{236}};
    }
    return pictures;
  }

  static std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(dir_->Path("out/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static tools::testing::TempDir* dir_;
  static PaletteSource* palette_;
};

tools::testing::TempDir* ArtgenTest::dir_ = nullptr;
PaletteSource* ArtgenTest::palette_ = nullptr;

TEST_F(ArtgenTest, EveryPictureIsAn8BitBitmapWithTheMasterPaletteThatFits) {
  for (const auto& [name, place] : Pictures()) {
    SCOPED_TRACE(name);
    auto bitmap = Load(name);
    ASSERT_TRUE(bitmap) << "missing or not an 8-bit bitmap";
    EXPECT_EQ(bitmap->palette, palette_->colours);
    EXPECT_GT(bitmap->width, 0);
    EXPECT_LE(bitmap->width, place.max_w);
    EXPECT_LE(bitmap->height, place.max_h);
  }
  const Bitmap bg = Must("bgmain.bmp");
  EXPECT_EQ(bg.width, 640);
  EXPECT_EQ(bg.height, 480);
}

TEST_F(ArtgenTest, NoPictureUsesAnIndexReservedAsAPureKey) {
  const IndexSet keys = palette_->KeyIndexes();
  for (const auto& [name, place] : Pictures()) {
    if (name == "pal0.bmp") continue;  // shows every entry on purpose
    const Bitmap bitmap = Must(name);
    for (uint8_t v : bitmap.pixels) {
      if (place.key && v == *place.key) continue;  // its own transparent colour
      ASSERT_FALSE(keys.test(v)) << name << " uses reserved index " << int(v);
    }
  }
}

TEST_F(ArtgenTest, PaletteSwatchesShowEveryEntry) {
  const Bitmap pal = Must("pal0.bmp");
  IndexSet seen;
  for (uint8_t v : pal.pixels) seen.set(v);
  EXPECT_TRUE(seen.all());
}

TEST_F(ArtgenTest, HighlightsAreLitPlatesOverTheBackground) {
  const Bitmap bg = Must("bgmain.bmp");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Bitmap hl = Must("main_btn_" + std::to_string(i) + ".bmp");
    const Button& b = kButtons[i];
    int clear = 0, opaque = 0, brighter = 0;
    double lit = 0, unlit = 0;
    for (int y = 0; y < hl.height; ++y) {
      for (int x = 0; x < hl.width; ++x) {
        const uint8_t v = hl.At(x, y);
        if (v == 0) {
          ++clear;
          continue;
        }
        ++opaque;
        const double l = Lum(hl.palette[v]), under = Lum(bg.palette[bg.At(b.x + x, b.y + y)]);
        lit += l;
        unlit += under;
        brighter += l > under + 8;
      }
    }
    EXPECT_GT(clear, 0) << "the background must show round the plate";
    EXPECT_GT(opaque, hl.width * hl.height / 3);
    EXPECT_GT(brighter, opaque / 3) << "the selected plate lights up";
    EXPECT_GT(lit, unlit * 1.3);
  }
}

TEST_F(ArtgenTest, PointerIsOpaqueAtItsHotSpotAndClearAround) {
  const Bitmap cursor = Must("main_cursor.bmp");
  EXPECT_NE(cursor.At(0, 0), 226) << "the tip (hot spot) is drawn";
  EXPECT_EQ(cursor.At(cursor.width - 1, 0), 226);
  EXPECT_EQ(cursor.At(cursor.width - 1, cursor.height - 1), 226);
  EXPECT_EQ(cursor.At(0, cursor.height - 1), 226);
  int drawn = 0;
  for (uint8_t v : cursor.pixels) drawn += v != 226;
  EXPECT_GT(drawn, 60);
  EXPECT_LT(drawn, cursor.width * cursor.height * 2 / 3);
}

TEST_F(ArtgenTest, CaptionAndHintShowTheScreenThroughTheirKey) {
  for (const char* name : {"logo2.bmp", "logo3.bmp"}) {
    SCOPED_TRACE(name);
    const Bitmap b = Must(name);
    int clear = 0;
    for (uint8_t v : b.pixels) clear += v == 255;
    EXPECT_GT(clear, b.width * b.height / 5);
    EXPECT_LT(clear, b.width * b.height * 9 / 10);
    EXPECT_EQ(b.At(0, b.height - 1), 255);
  }
  // The hint leaves the Play plate (which ends left of x = 152 on screen) uncovered.
  const Bitmap hint = Must("logo3.bmp");
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 152 - 139; ++x) ASSERT_EQ(hint.At(x, y), 255) << x << "," << y;
  }
}

TEST_F(ArtgenTest, InfoScreenWindowIsDarkForTheRipple) {
  const Bitmap logo = Must("logo.bmp");
  ASSERT_GE(logo.width, 306 - 143);
  ASSERT_GE(logo.height, 229 - 24);
  // Every pixel of the window where the ripple is drawn stays darker than the ripple's
  // middle colours, so the glowing lines stand out.
  const double limit = Lum(palette_->colours[93]);
  double sum = 0;
  int count = 0;
  for (int y = 117; y < 229; ++y) {
    for (int x = 154; x < 306; ++x) {
      const double l = Lum(logo.palette[logo.At(x - 143, y - 24)]);
      ASSERT_LT(l, limit) << "at " << x << "," << y;
      sum += l;
      ++count;
    }
  }
  EXPECT_LT(sum / count, 20);
}

TEST_F(ArtgenTest, VersionTextAreaIsCalm) {
  // The version text and web address are drawn in index 226 centred on x 320 at y 460, 470.
  const Bitmap bg = Must("bgmain.bmp");
  const double text = Lum(bg.palette[226]);
  for (int y = 448; y < 472; ++y) {
    for (int x = 250; x < 390; ++x) {
      ASSERT_LT(Lum(bg.palette[bg.At(x, y)]), text * 0.35) << x << "," << y;
    }
  }
}

TEST_F(ArtgenTest, LogosMeetTheBlackScreenWithoutAnEdge) {
  std::vector<std::string> names = {"DW_LOGO.bmp"};
  for (int n = 1; n <= 40; ++n) names.push_back(FrameName(n));
  for (const auto& name : names) {
    const Bitmap b = Must(name);
    for (int x = 0; x < b.width; ++x) {
      ASSERT_EQ(b.At(x, 0), 0) << name;
      ASSERT_EQ(b.At(x, b.height - 1), 0) << name;
    }
    for (int y = 0; y < b.height; ++y) {
      ASSERT_EQ(b.At(0, y), 0) << name;
      ASSERT_EQ(b.At(b.width - 1, y), 0) << name;
    }
  }
}

TEST_F(ArtgenTest, LogoAnimationMovesAndEndsOnTheFinishedLogo) {
  std::vector<Bitmap> frames;
  for (int n = 1; n <= 40; ++n) frames.push_back(Must(FrameName(n)));
  auto brightness = [](const Bitmap& b) {
    double sum = 0;
    for (uint8_t v : b.pixels) sum += Lum(b.palette[v]);
    return sum / static_cast<double>(b.pixels.size());
  };
  int changes = 0;
  for (size_t i = 1; i < frames.size(); ++i) changes += frames[i].pixels != frames[i - 1].pixels;
  EXPECT_GE(changes, 30) << "most frames differ from the one before";
  EXPECT_LT(brightness(frames.front()), brightness(frames.back()) / 4) << "it starts from the dark";
  // The finished logo has bright title lettering across most of its width.
  const Bitmap& last = frames.back();
  int left = last.width, right = -1;
  for (int y = 0; y < last.height; ++y) {
    for (int x = 0; x < last.width; ++x) {
      if (Lum(last.palette[last.At(x, y)]) > 200) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_GT(right - left, last.width / 2);
}

// ---- The game screen ----

// Palette indexes the game screen draws with by number: the note colours of the 16 lane codes,
// the judgement fades, shadow, speed digit, player name, text, level-bar frame, the title's
// colours and scratch fill, and the transparent keys.
IndexSet GameScreenIndexes() {
  IndexSet set;
  for (int i : {139, 215, 89,  134, 9,  5,   95,  94,  89,  104, 107, 128, 73,  71,  69,  159,
                173, 205, 57,  67,  70, 122, 123, 128, 49,  45,  42,  188, 222, 221, 36,  26,
                31,  163, 164, 169, 33, 34,  35,  228, 229, 230, 21,  22,  233, 225, 230, 220})
    set.set(i);
  for (int i : {49,  47,  48,  46,  45,  42,  38, 35, 41, 43, 254, 251, 250, 246, 29,
                201, 199, 198, 197, 207, 180, 75, 85, 77, 73, 71,  74,  60,  82})
    set.set(i);
  for (int i : {207, 58, 47, 18, 255, 0, 1, 10, 236}) set.set(i);
  return set;
}

TEST_F(ArtgenTest, CharacterPalettesKeepEveryRoleOfTheGameScreen) {
  const IndexSet roles = GameScreenIndexes();
  std::vector<platform::Palette> palettes;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const Bitmap pal = Must("pal" + std::to_string(k) + ".bmp");
    for (int i = 0; i < 256; ++i) {
      if (roles.test(static_cast<size_t>(i))) {
        EXPECT_EQ(pal.palette[i], palette_->colours[i]) << "index " << i << " lost its role";
      }
    }
    palettes.push_back(pal.palette);
  }
  EXPECT_EQ(palettes[0], palette_->colours) << "character 0 plays in the master palette";
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(palettes[a], palettes[b]) << a << " and " << b;
  }
}

// Indexes whose colour is the same in all eight palettes.
IndexSet SharedIndexes(const std::vector<Bitmap>& palettes) {
  IndexSet shared;
  for (int i = 0; i < 256; ++i) {
    bool same = true;
    for (const auto& p : palettes) same = same && p.palette[i] == palettes[0].palette[i];
    shared.set(static_cast<size_t>(i), same);
  }
  return shared;
}

TEST_F(ArtgenTest, GamePicturesLookTheSameForEveryCharacterButTheCurtains) {
  std::vector<Bitmap> palettes;
  for (int k = 0; k < 8; ++k) palettes.push_back(Must("pal" + std::to_string(k) + ".bmp"));
  const IndexSet shared = SharedIndexes(palettes);
  for (const auto& [name, place] : GamePictures()) {
    if (name == "bggame.bmp") continue;
    const Bitmap b = Must(name);
    for (uint8_t v : b.pixels)
      ASSERT_TRUE(shared.test(v)) << name << " uses tinted index " << int(v);
  }
  // The background's curtains take the character's colour, and nothing else does: tinted
  // indexes appear only in the valances above the notes.
  const Bitmap bg = Must("bggame.bmp");
  int tinted = 0;
  for (int y = 0; y < bg.height; ++y) {
    for (int x = 0; x < bg.width; ++x) {
      if (shared.test(bg.At(x, y))) continue;
      ++tinted;
      ASSERT_LT(y, 35) << "tinted pixel at " << x << "," << y;
    }
  }
  EXPECT_GT(tinted, 2000);
}

TEST_F(ArtgenTest, NoteFieldIsCalmAndDarkAndLanesLineUp) {
  const Bitmap bg = Must("bggame.bmp");
  double darkest_note = 1e9;
  for (int c0 : {139, 134, 95, 104, 73, 159, 57, 122, 49, 188, 36, 163, 33, 228, 21, 225})
    darkest_note = std::min(darkest_note, Lum(palette_->colours[c0]));
  for (int lane = 0; lane < 7; ++lane) {
    SCOPED_TRACE(lane);
    // Every column a note or beam covers is one flat colour from the clip top to the clip
    // bottom, far darker than any note.
    for (int x = 221 + 27 * lane; x < 247 + 27 * lane; ++x) {
      for (int y = 35; y < 428; ++y) {
        ASSERT_EQ(bg.At(x, y), bg.At(x, 35)) << x << "," << y;
      }
      EXPECT_LT(Lum(bg.palette[bg.At(x, 35)]), darkest_note / 4) << x;
    }
    // The judgement line at y 436 is lit across the lane.
    for (int x = 222 + 27 * lane; x < 246 + 27 * lane; ++x) {
      EXPECT_GT(Lum(bg.palette[bg.At(x, 436)]), 120) << x;
    }
  }
}

TEST_F(ArtgenTest, KeyBeamsStartSeamlesslyAndFadeInOrder) {
  const Bitmap bg = Must("bggame.bmp");
  std::vector<double> mean;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const Bitmap beam = Must("BAR" + std::to_string(k) + ".bmp");
    // Beam 0 is drawn unclipped at y 138 while a key is held: it reaches the clip bottom (428)
    // and not below; it covers the note (x 222..245 of lane 0) and not the next lane.
    ASSERT_EQ(beam.height, 428 - 138);
    ASSERT_GE(beam.width, 25);
    ASSERT_LE(beam.width, 27);
    // Its top row is exactly the lane under it, so the beam has no hard upper edge.
    for (int x = 0; x < beam.width; ++x) EXPECT_EQ(beam.At(x, 0), bg.At(221 + x, 138)) << x;
    double top = 0, bottom = 0, sum = 0;
    for (int x = 0; x < beam.width; ++x) {
      top += Lum(beam.palette[beam.At(x, 20)]);
      bottom += Lum(beam.palette[beam.At(x, beam.height - 1)]);
    }
    for (uint8_t v : beam.pixels) sum += Lum(beam.palette[v]);
    EXPECT_GT(bottom, top) << "the light rises from the key";
    mean.push_back(sum / static_cast<double>(beam.pixels.size()));
  }
  // 0 is the held beam; after a release it fades through 1, 2, 3; 4 is the faint start.
  for (int k = 1; k < 5; ++k) EXPECT_LT(mean[k], mean[k - 1]) << k;
}

TEST_F(ArtgenTest, KeysSitUnderTheirLanesAndLightUpWhenPressed) {
  for (int lane = 0; lane < 7; ++lane) {
    SCOPED_TRACE(lane);
    const Bitmap released = Must("Key_n" + std::to_string(lane) + ".bmp");
    const Bitmap pressed = Must("Key_o" + std::to_string(lane) + ".bmp");
    ASSERT_EQ(released.width, pressed.width);
    ASSERT_EQ(released.height, pressed.height);
    // The middle of the cap's top rows is the middle of the lane's notes.
    double sum_x = 0, lit = 0, unlit = 0;
    int count = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < released.width; ++x) {
        if (released.At(x, y) == 10) continue;
        sum_x += x;
        ++count;
      }
    }
    ASSERT_GT(count, 100);
    EXPECT_NEAR(kKeyX[lane] + sum_x / count, 234 + 27 * lane, 2.0);
    for (int y = 0; y < released.height; ++y) {
      for (int x = 0; x < released.width; ++x) {
        if (released.At(x, y) != 10) unlit += Lum(released.palette[released.At(x, y)]);
        if (pressed.At(x, y) != 10) lit += Lum(pressed.palette[pressed.At(x, y)]);
      }
    }
    // Ebony keys glow clearly, ivory keys turn golden: both brighter overall.
    EXPECT_GT(lit, unlit * 1.05);
    // The transparent colour shows the key bed round the cap.
    EXPECT_EQ(released.At(0, 0), 10);
    EXPECT_EQ(released.At(released.width - 1, 0), 10);
  }
}

TEST_F(ArtgenTest, GaugeHalfStepShowsTheUnlitTrackOfEveryGauge) {
  const Bitmap bg = Must("bggame.bmp");
  const Bitmap gauge = Must("game_graph.bmp");
  const Bitmap half = Must("game_graph2.bmp");
  ASSERT_GE(gauge.width, 109) << "a full gauge reaches x 610";
  ASSERT_EQ(half.height, gauge.height);
  int shown = 0, clear = 0;
  for (int gy : {68, 84, 100}) {
    // The half step is drawn at (edge - 9, y) over the last lit step; where it is not clear
    // it is the track as the background has it, at every step of every gauge.
    for (int step = 1; step <= 11; ++step) {
      const int x0 = 500 + 10 * step - 9;
      for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
          if (half.At(x, y) == 236) {
            ++clear;
            continue;
          }
          ++shown;
          ASSERT_EQ(half.At(x, y), bg.At(x0 + x, gy + y)) << step << " " << x << "," << y;
        }
      }
    }
    // The lit gauge is brighter than the track it covers.
    double lit = 0, track = 0;
    for (int y = 0; y < gauge.height; ++y) {
      for (int x = 0; x < gauge.width; ++x) {
        lit += Lum(gauge.palette[gauge.At(x, y)]);
        track += Lum(bg.palette[bg.At(501 + x, gy + y)]);
      }
    }
    EXPECT_GT(lit, track * 2);
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(clear, 0);
}

TEST_F(ArtgenTest, EqLampsLightUpInTheirOwnPlaces) {
  const Bitmap bg = Must("bggame.bmp");
  std::vector<Bitmap> lamps;
  for (int i = 0; i < 8; ++i) lamps.push_back(Must("Eq_level" + std::to_string(i) + ".bmp"));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    double lit = 0, off = 0;
    for (int y = 0; y < lamps[i].height; ++y) {
      for (int x = 0; x < lamps[i].width; ++x) {
        lit += Lum(lamps[i].palette[lamps[i].At(x, y)]);
        off += Lum(bg.palette[bg.At(kEqX[i] + x, kEqY[i] + y)]);
      }
    }
    EXPECT_GT(lit, off * 1.4);
    // A lit lamp never covers another lamp's place.
    for (int j = i + 1; j < 8; ++j) {
      const bool apart =
          kEqX[i] + lamps[i].width <= kEqX[j] || kEqX[j] + lamps[j].width <= kEqX[i] ||
          kEqY[i] + lamps[i].height <= kEqY[j] || kEqY[j] + lamps[j].height <= kEqY[i];
      EXPECT_TRUE(apart) << "lamps " << i << " and " << j << " overlap";
    }
  }
}

// Mean and largest luminance of a rectangle of a picture, skipping a transparent colour.
std::pair<double, double> Brightness(const Bitmap& b, int left, int top, int right, int bottom,
                                     std::optional<uint8_t> key = std::nullopt) {
  double sum = 0, most = 0;
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (key && b.At(x, y) == *key) continue;
      const double l = Lum(b.palette[b.At(x, y)]);
      sum += l;
      most = std::max(most, l);
      ++count;
    }
  }
  return {count ? sum / count : 0, most};
}

TEST_F(ArtgenTest, TextsOfTheGameScreenHaveDarkGround) {
  const Bitmap bg = Must("bggame.bmp");
  struct Area {
    const char* what;
    int left, top, right, bottom;
    double mean, most;
  };
  // The song title (white with a black shadow) is copied into rows 18..49; the names are
  // drawn in 8-pixel text, the character's in the text colour, the player's in green.
  for (const Area& a :
       {Area{"title", 433, 18, 615, 50, 20, 40}, Area{"character name", 485, 310, 546, 318, 40, 90},
        Area{"player name", 500, 233, 552, 240, 45, 110}}) {
    const auto [mean, most] = Brightness(bg, a.left, a.top, a.right, a.bottom);
    EXPECT_LT(mean, a.mean) << a.what;
    EXPECT_LT(most, a.most) << a.what;
  }
  // The three lines of the balloon (tempo, part, time) at y 159, 177, 195, centred on 520.
  const Bitmap balloon = Must("balloon.bmp");
  const auto [mean, most] = Brightness(balloon, 470 - 442, 159 - 139, 570 - 442, 213 - 139, 236);
  EXPECT_LT(mean, 30);
  EXPECT_LT(most, 60);
  EXPECT_EQ(balloon.At(0, 0), 236);
  EXPECT_EQ(balloon.At(balloon.width - 1, balloon.height - 1), 236);
  // The speed digit is drawn at (43, 132), centred and top-aligned, into the speed plate.
  const Bitmap speed = Must("Fun_ad0.bmp");
  const auto [digit_mean, digit_most] = Brightness(speed, 43 - 7, 132 - 116, 43 + 7, 141 - 116);
  EXPECT_LT(digit_mean, 15);
  EXPECT_LT(digit_most, 30);
}

TEST_F(ArtgenTest, ModePlatesShowTheirStates) {
  // Each state of a mode is its own picture in the same place.
  const std::vector<std::vector<std::string>> modes = {
      {"Fun_aa0.bmp", "Fun_aa1.bmp", "Fun_aa2.bmp"},
      {"Fun_ab0.bmp", "Fun_ab1.bmp"},
      {"Fun_ac0.bmp", "Fun_ac1.bmp", "Fun_ac2.bmp"}};
  for (const auto& states : modes) {
    for (size_t a = 0; a < states.size(); ++a) {
      const Bitmap first = Must(states[a]);
      for (size_t b = a + 1; b < states.size(); ++b) {
        const Bitmap second = Must(states[b]);
        ASSERT_EQ(first.width, second.width);
        ASSERT_EQ(first.height, second.height);
        EXPECT_NE(first.pixels, second.pixels) << states[a] << " " << states[b];
      }
    }
  }
}

// One record of charinfo.ini.
struct CharInfo {
  std::string name;
  int frames = 0;
  int key = 0;
  std::array<std::array<int, 5>, 4> table{};
};

std::vector<CharInfo> ParseCharInfo(const std::vector<uint8_t>& bytes) {
  std::vector<CharInfo> records;
  for (size_t at = 0; at + 54 <= bytes.size(); at += 54) {
    CharInfo r;
    const auto* name = reinterpret_cast<const char*>(bytes.data() + at);
    r.name.assign(name, strnlen(name, 32));
    r.frames = bytes[at + 32];
    r.key = bytes[at + 33];
    for (int row = 0; row < 4; ++row) {
      for (int step = 0; step < 5; ++step) r.table[row][step] = bytes[at + 34 + row * 5 + step];
    }
    records.push_back(r);
  }
  return records;
}

TEST_F(ArtgenTest, CharInfoDescribesEightNamedMascotsAndTheirFrames) {
  const std::vector<uint8_t> bytes = ReadFile("charinfo.ini");
  ASSERT_EQ(bytes.size(), 8u * 54u);
  const auto records = ParseCharInfo(bytes);
  std::set<std::string> names;
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    const CharInfo& r = records[c];
    EXPECT_FALSE(r.name.empty());
    EXPECT_LT(r.name.size(), 32u) << "the name is NUL-terminated inside its field";
    names.insert(r.name);
    ASSERT_EQ(r.frames, kMascotFrames);
    // Every frame the record counts exists, and no more.
    for (int f = 0; f < r.frames; ++f) {
      const Bitmap frame = Must(MascotName(c, f));
      EXPECT_EQ(frame.width, 76);
      EXPECT_EQ(frame.height, 60);
      for (auto [x, y] : {std::pair{0, 0}, {75, 0}, {0, 59}, {75, 59}})
        EXPECT_EQ(frame.At(x, y), r.key) << "frame " << f << " corner " << x << "," << y;
    }
    EXPECT_FALSE(Load(MascotName(c, r.frames)));
    // Rows: idle, Hit, Good, Fault. The idle row moves; each reaction has frames of its own.
    std::array<std::set<int>, 4> used;
    for (int row = 0; row < 4; ++row) {
      for (int step = 0; step < 5; ++step) {
        ASSERT_LT(r.table[row][step], r.frames);
        used[row].insert(r.table[row][step]);
      }
    }
    EXPECT_GE(used[0].size(), 3u);
    for (int a = 0; a < 4; ++a) {
      EXPECT_GE(used[a].size(), 2u) << "row " << a;
      for (int b = a + 1; b < 4; ++b) {
        for (int f : used[a]) EXPECT_EQ(used[b].count(f), 0u) << "rows " << a << "," << b;
      }
    }
  }
  EXPECT_EQ(names.size(), 8u) << "every mascot has a name of its own";
}

TEST_F(ArtgenTest, MascotsAreDrawnCharactersThatMove) {
  std::vector<Bitmap> firsts;
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    std::vector<Bitmap> frames;
    for (int f = 0; f < kMascotFrames; ++f) frames.push_back(Must(MascotName(c, f)));
    for (int f = 1; f < kMascotFrames; ++f) {
      EXPECT_NE(frames[f].pixels, frames[f - 1].pixels) << "frame " << f;
    }
    // A figure of many colours fills a good part of the frame.
    std::set<uint8_t> colours;
    int drawn = 0;
    for (uint8_t v : frames[0].pixels) {
      if (v == 236) continue;
      ++drawn;
      colours.insert(v);
    }
    EXPECT_GT(drawn, 76 * 60 / 5);
    EXPECT_LT(drawn, 76 * 60 * 3 / 4);
    EXPECT_GE(colours.size(), 8u);
    firsts.push_back(frames[0]);
  }
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(firsts[a].pixels, firsts[b].pixels);
  }
}

TEST_F(ArtgenTest, InstrumentPicturesAreDistinctIconsOnTheirKey) {
  std::vector<Bitmap> icons;
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    icons.push_back(Must("Inst" + std::to_string(i) + ".bmp"));
    int clear = 0;
    for (uint8_t v : icons.back().pixels) clear += v == 236;
    const int total = static_cast<int>(icons.back().pixels.size());
    EXPECT_GT(clear, total / 10) << "the desk shows round the icon";
    EXPECT_LT(clear, total * 3 / 4) << "the icon is drawn";
  }
  for (int a = 0; a < 14; ++a) {
    for (int b = a + 1; b < 14; ++b) EXPECT_NE(icons[a].pixels, icons[b].pixels) << a << " " << b;
  }
}

// ---- The select, loading and result screens ----

// Every pixel of `b` inside the rectangle (right/bottom exclusive) has the same index; gives it.
std::optional<uint8_t> Uniform(const Bitmap& b, int left, int top, int right, int bottom) {
  const uint8_t first = b.At(left, top);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (b.At(x, y) != first) return std::nullopt;
    }
  }
  return first;
}

double Contrast(const platform::PaletteEntry& a, const platform::PaletteEntry& b) {
  return std::abs(Lum(a) - Lum(b));
}

TEST_F(ArtgenTest, SelectListScrollbarAndNameFieldAreFlatGroundsForTheirColours) {
  const Bitmap bg = Must("bgselect.bmp");
  const auto& pal = bg.palette;
  // The list's clip rectangle and the whole highlight bar reach: one dark colour, so the list
  // text (214) reads on it and the bar (13) stands out from it.
  auto list = Uniform(bg, 437, 127, 613, 423);
  ASSERT_TRUE(list) << "the list area is not one flat colour";
  EXPECT_GT(Contrast(pal[214], pal[*list]), 150);
  EXPECT_GT(Contrast(pal[13], pal[*list]), 30);
  // The scrollbar track (x 616 to 622, y 128 to 426) under the thumb (13).
  auto track = Uniform(bg, 616, 128, 623, 427);
  ASSERT_TRUE(track) << "the scrollbar track is not one flat colour";
  EXPECT_GT(Contrast(pal[13], pal[*track]), 30);
  // The name field that starts editing (312-365, 220-227): dark under the name (18 and 47).
  auto field = Uniform(bg, 312, 220, 366, 228);
  ASSERT_TRUE(field) << "the name field is not one flat colour";
  EXPECT_GT(Contrast(pal[18], pal[*field]), 150);
  EXPECT_GT(Contrast(pal[47], pal[*field]), 100);
  // The ranking mark is opaque: its corners are the very colour of the column it is drawn in,
  // on every line of the list.
  const Bitmap crown = Must("RANKING_ICON.bmp");
  auto column = Uniform(bg, 417, 128, 417 + crown.width, 128 + 21 * 14);
  ASSERT_TRUE(column) << "the ranking column is not one flat colour";
  EXPECT_EQ(crown.At(0, 0), *column);
  EXPECT_EQ(crown.At(crown.width - 1, crown.height - 1), *column);
  int gold = 0;
  for (uint8_t v : crown.pixels) gold += Lum(crown.palette[v]) > 120;
  EXPECT_GT(gold, 20) << "a visible mark";
}

// Pixels of `hl` that differ from the background under it at (x, y), and how many are brighter.
struct Difference {
  int changed = 0, brighter = 0, total = 0;
};
Difference Compare(const Bitmap& hl, const Bitmap& bg, int x0, int y0) {
  Difference d;
  for (int y = 0; y < hl.height; ++y) {
    for (int x = 0; x < hl.width; ++x) {
      const auto& a = hl.palette[hl.At(x, y)];
      const auto& b = bg.palette[bg.At(x0 + x, y0 + y)];
      ++d.total;
      d.changed += hl.At(x, y) != bg.At(x0 + x, y0 + y);
      d.brighter += Lum(a) > Lum(b) + 8;
    }
  }
  return d;
}

TEST_F(ArtgenTest, SelectHighlightsLightUpTheButtonsTheBackgroundShowsThere) {
  struct Case {
    const char* name;
    int x, y;
  };
  // Mascot arrows, start and main buttons, and the two song kind buttons.
  const Case cases[] = {{"sel_btn_0.bmp", 290, 295}, {"sel_btn_1.bmp", 357, 295},
                        {"sel_btn_2.bmp", 437, 436}, {"sel_btn_3.bmp", 537, 436},
                        {"MODECD00.bmp", 13, 128},   {"MODECD01.bmp", 13, 191}};
  const Bitmap bg = Must("bgselect.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap hl = Must(c.name);
    // The unlit button on the background is itself visible there (not bare wall).
    int bright = 0;
    for (int y = 0; y < hl.height; ++y)
      for (int x = 0; x < hl.width; ++x) bright += Lum(bg.palette[bg.At(c.x + x, c.y + y)]) > 60;
    EXPECT_GT(bright, hl.width * hl.height / 5) << "no button on the background there";
    const Difference d = Compare(hl, bg, c.x, c.y);
    EXPECT_GT(d.brighter, d.total / 4) << "the highlight lights the button up";
  }
}

TEST_F(ArtgenTest, LevelMetersLightOneMoreSegmentPerLevel) {
  const Bitmap bg = Must("bgselect.bmp");
  int previous = -1;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    const Bitmap level = Must(LevelName(n));
    const Difference d = Compare(level, bg, 361, 79);
    EXPECT_GT(d.brighter, previous) << "more lit than the level below";
    previous = d.brighter;
  }
}

TEST_F(ArtgenTest, ScriptIconsAreKeyedBadgesOverTheirBackdrop) {
  for (int i = -1; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, i < 0 ? "BMX_ICONBG.bmp" : "BMX_ICON%02d.bmp", i);
    SCOPED_TRACE(name);
    const Bitmap b = Must(name);
    int clear = 0;
    for (uint8_t v : b.pixels) clear += v == 239;
    EXPECT_GT(clear, 0) << "rounded corners show what is below";
    EXPECT_LT(clear, b.width * b.height / 2);
    EXPECT_EQ(b.At(0, 0), 239);
  }
  // The five icons are different pictures.
  std::set<std::vector<uint8_t>> seen;
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BMX_ICON%02d.bmp", i);
    seen.insert(Must(name).pixels);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(ArtgenTest, PointersOfSelectAndResultHaveTheirTipAtTheHotSpot) {
  for (const char* name : {"select_cursor.bmp", "Post_cursor.bmp"}) {
    SCOPED_TRACE(name);
    const Bitmap cursor = Must(name);
    EXPECT_NE(cursor.At(0, 0), 255) << "the tip is drawn";
    EXPECT_EQ(cursor.At(cursor.width - 1, 0), 255);
    EXPECT_EQ(cursor.At(0, cursor.height - 1), 255);
    int drawn = 0;
    for (uint8_t v : cursor.pixels) drawn += v != 255;
    EXPECT_GT(drawn, 60);
  }
}

TEST_F(ArtgenTest, ResultButtonsStandWhereTheyReact) {
  const Bitmap bg = Must("bgpost.bmp");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PostRect& r = kPostButtons[i];
    const Bitmap hl = Must("post_btn" + std::to_string(i) + ".bmp");
    EXPECT_EQ(hl.width, r.right - r.left);
    EXPECT_EQ(hl.height, r.bottom - r.top);
    // Retry and select are on the background; record and send come with their own pictures.
    const Bitmap& under = i < 2 ? Must(i == 0 ? "post_record_button.bmp" : "post_send_button.bmp")
                                : bg;
    const int ux = i < 2 ? 0 : r.left, uy = i < 2 ? 0 : r.top;
    int bright = 0;
    for (int y = 0; y < hl.height; ++y)
      for (int x = 0; x < hl.width; ++x) bright += Lum(under.palette[under.At(ux + x, uy + y)]) > 60;
    EXPECT_GT(bright, hl.width * hl.height / 3) << "the unlit button shows there";
    const Difference d = Compare(hl, under, ux, uy);
    EXPECT_GT(d.brighter, d.total / 4) << "the highlight lights it up";
  }
  // Without the record and send pictures (songs that cannot be ranked) their places are dark.
  for (int i = 0; i < 2; ++i) {
    const PostRect& r = kPostButtons[i];
    double sum = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) sum += Lum(bg.palette[bg.At(x, y)]);
    EXPECT_LT(sum / ((r.right - r.left) * (r.bottom - r.top)), 40) << i;
  }
}

TEST_F(ArtgenTest, ResultListIsOneColourAndTheScoreBarFrameFitsEveryRow) {
  const Bitmap bg = Must("bgpost.bmp");
  const Bitmap bar = Must("post_score_bar.bmp");
  // Every row's texts (centred on x 125 to 475) and bar frame sit on one flat colour: the top
  // row at y 120 and the last list row at 148 + 18 * 8, each about 10 pixels high.
  auto face = Uniform(bg, 110, 117, 496, 148 + 18 * 8 + 11);
  ASSERT_TRUE(face) << "the list face is not one flat colour";
  EXPECT_GT(Contrast(bg.palette[201], bg.palette[*face]), 150);
  EXPECT_GT(Contrast(bg.palette[32], bg.palette[*face]), 100);
  EXPECT_EQ(bar.At(0, 0), *face) << "the opaque frame's corner is the list colour";
  // The fill runs from x 254 to at most 448 on rows y + 1 to y + 7: inside the frame's dark
  // groove (picture x 2 to 195, y 4 to 9).
  ASSERT_GE(bar.width, 448 - 252);
  ASSERT_GE(bar.height, 11);
  for (int y = 4; y < 10; ++y) {
    for (int x = 2; x < 196; ++x) {
      ASSERT_LT(Lum(bar.palette[bar.At(x, y)]), 50) << x << "," << y;
    }
  }
}

TEST_F(ArtgenTest, ResultAndLoadingTextsHaveDarkGround) {
  struct Area {
    const char* picture;
    int left, top, right, bottom;
    double max_mean;
  };
  const Area areas[] = {
      {"bgpost.bmp", 30, 22, 400, 48, 60},    // the song title at (35, 25)
      {"bgpost.bmp", 520, 160, 632, 258, 50}, // the judgement rows
      {"bgpost.bmp", 80, 338, 520, 388, 60},  // the place message and the points line
      {"bgpost.bmp", 0, 468, 300, 480, 20},   // the score table's folder at (0, 478)
      {"bgpre.bmp", 10, 5, 250, 28, 50},      // the genre at (10, 5)
      {"bgpre.bmp", 110, 189, 530, 240, 40},  // the title centred on x 320 from y 189
      {"bgpre.bmp", 380, 456, 626, 476, 30},  // the status line right/bottom at (625, 475)
  };
  for (const Area& a : areas) {
    SCOPED_TRACE(std::string(a.picture) + " at " + std::to_string(a.left) + "," +
                 std::to_string(a.top));
    const Bitmap b = Must(a.picture);
    double sum = 0;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) sum += Lum(b.palette[b.At(x, y)]);
    EXPECT_LT(sum / ((a.right - a.left) * (a.bottom - a.top)), a.max_mean);
  }
}

TEST_F(ArtgenTest, SendDialogFieldsAreLightGroundsForTheirDarkInks) {
  // The ID and the password are drawn in palette 16 while typed and in 204 otherwise; the
  // field grounds must be light enough for both inks to read, in both dialog pictures.
  for (const char* name : {"post_send_back.bmp", "post_send_back1.bmp"}) {
    const Bitmap back = Must(name);
    const double typed = Lum(back.palette[16]), idle = Lum(back.palette[204]);
    for (const auto& field : {std::array<int, 4>{285, 216, 474, 233}, std::array<int, 4>{285, 238, 474, 252}}) {
      const auto [mean, most] = Brightness(back, field[0] - 150, field[1] - 169, field[2] - 150, field[3] - 169);
      EXPECT_GT(mean, 2.5 * std::max(typed, idle)) << name << " field at y " << field[1];
    }
  }
}

}  // namespace
}  // namespace tam::tools::art
