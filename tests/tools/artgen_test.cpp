// Runs the artgen tool as the build does and checks every picture the opening and the main
// menu load: made, 8-bit, the master palette, sizes that fit where they are drawn, and
// transparent keys only where the screen must show through.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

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

std::string FrameName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "TAM_LOGO%04d.bmp", n);
  return name;
}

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
    return pictures;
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

}  // namespace
}  // namespace tam::tools::art
