/*
 * Tests the palette text parser on generated sources, then checks the project's own palette file
 * against what the drawing code expects of particular indexes. The parser tests start from a
 * complete valid text and replace one entry, so each failure has a single cause. The palette tests
 * mostly compare brightness, which lets colours be retuned as long as ramps keep their order and
 * text keeps its contrast. Renumbering an entry means revisiting the index lists here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "art/palette_source.h"
#include "tools/tool_test_files.h"

namespace tam::tools::art {
namespace {

// The weights add up to 1, so the result stays on the 0 to 255 scale that the thresholds below
// use.
double Luminance(const platform::PaletteEntry& e) {
  return 0.299 * e.red + 0.587 * e.green + 0.114 * e.blue;
}

// A palette source text with every index, grey ramp, names "c<i>".
std::string FullText() {
  // These two header lines put entry i on line i + 3, which the line number check relies on.
  std::string text = "# test palette\n\n";
  for (int i = 0; i < 256; ++i) {
    // Red and green equal the index and blue runs the other way, so entry 7 is 7 7 248 and a blue
    // value read from the wrong column shows up.
    text += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " " +
            std::to_string(255 - i) + " c" + std::to_string(i) + "  # role " + std::to_string(i) +
            "\n";
  }
  return text;
}

// FullText with line `index` (0-based entry) replaced.
std::string WithEntry(int index, const std::string& line) {
  std::string text = FullText();
  // Index and red are the same number in FullText, so entry 5 is found as "5 5 " right after a
  // newline. The newline keeps it from matching inside "55 55 ", and the header lines guarantee
  // one before entry 0 as well.
  const std::string old = std::to_string(index) + " " + std::to_string(index) + " ";
  const size_t at = text.find("\n" + old) + 1;
  const size_t end = text.find('\n', at);
  // The newline at `end` stays, so the replacement must not bring its own.
  return text.replace(at, end - at, line);
}

// Reads the real palette file for each test and stops the test if it does not parse, so the bodies
// can index all 256 colours freely.
class MasterPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto result = LoadPaletteSource(tools::testing::SourcePath("content/art/palette.txt"));
    ASSERT_TRUE(result.source) << result.error;
    source_ = *result.source;
  }
  double Lum(int index) const { return Luminance(source_.colours[static_cast<size_t>(index)]); }
  PaletteSource source_;
};

TEST(PaletteSourceTest, ParsesEveryIndexWithNameAndRole) {
  auto result = ParsePaletteSource(FullText());
  ASSERT_TRUE(result.source) << result.error;
  const PaletteSource& p = *result.source;
  EXPECT_EQ(p.colours[7].red, 7);
  EXPECT_EQ(p.colours[7].green, 7);
  EXPECT_EQ(p.colours[7].blue, 248);
  EXPECT_EQ(p.colours[7].flags, 0);
  EXPECT_EQ(p.names[200], "c200");
  EXPECT_EQ(p.roles[200], "role 200");
  EXPECT_EQ(p.Find("c13"), 13);
  EXPECT_FALSE(p.Find("nothing"));
}

TEST(PaletteSourceTest, KeyIndexesAreTheEntriesNamedKey) {
  auto result = ParsePaletteSource(WithEntry(40, "40 1 2 3 key_test # a key"));
  ASSERT_TRUE(result.source) << result.error;
  // The other entries keep their c names, so a count of 1 shows that nothing else is taken for a
  // key.
  const IndexSet keys = result.source->KeyIndexes();
  EXPECT_EQ(keys.count(), 1u);
  EXPECT_TRUE(keys.test(40));
}

TEST(PaletteSourceTest, RejectsMalformedSources) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Each case but the last spoils only entry 5. Reusing index 6 or the name c6 clashes with the
  // untouched entry 6 that follows, and turning the line into a comment leaves a gap at 5. The
  // empty text reports the lowest missing index.
  const std::vector<Case> cases = {
      {WithEntry(5, "5 1 2 3"), "line"},
      {WithEntry(5, "5 1 2 3 name extra"), "line"},
      {WithEntry(5, "5 256 2 3 big"), "0..255"},
      {WithEntry(5, "5 -1 2 3 negative"), "0..255"},
      {WithEntry(5, "5 1x 2 3 letters"), "0..255"},
      {WithEntry(5, "256 1 2 3 far"), "index must be"},
      {WithEntry(5, "6 1 2 3 again"), "appears twice"},
      {WithEntry(5, "5 1 2 3 c6"), "name c6 appears twice"},
      {WithEntry(5, "# gone"), "index 5 is missing"},
      {"", "index 0 is missing"},
  };
  for (const auto& c : cases) {
    auto result = ParsePaletteSource(c.text);
    EXPECT_FALSE(result.source) << c.message;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
  }
  // A bad line is reported with its line number (two header lines come first).
  EXPECT_NE(ParsePaletteSource(WithEntry(5, "5 1 2")).error.find("line 8:"), std::string::npos);
}

TEST(PaletteSourceTest, MissingFileIsAnError) {
  auto result = LoadPaletteSource("/nonexistent/palette.txt");
  EXPECT_FALSE(result.source);
  // The error has to carry the path, so that a user can tell which file was not found.
  EXPECT_NE(result.error.find("/nonexistent/palette.txt"), std::string::npos);
}

TEST_F(MasterPaletteTest, BlackAtZeroWhiteAtTheTop) {
  EXPECT_EQ(source_.colours[0], (platform::PaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(source_.colours[255], (platform::PaletteEntry{255, 255, 255, 0}));
}

TEST_F(MasterPaletteTest, EveryEntryHasItsOwnColourAndARole) {
  std::set<std::tuple<int, int, int>> colours;
  for (size_t i = 0; i < 256; ++i) {
    const auto& e = source_.colours[i];
    // The set holds only red, green and blue, so two entries that differ in flags alone would
    // still count as a repeat.
    EXPECT_TRUE(colours.insert({e.red, e.green, e.blue}).second)
        << "index " << i << " repeats a colour";
    EXPECT_FALSE(source_.roles[i].empty()) << "index " << i << " has no role";
  }
}

TEST_F(MasterPaletteTest, OnlyPureTransparentKeysAreReservedFromArt) {
  IndexSet expected;
  for (int i : {10, 236, 239}) expected.set(static_cast<size_t>(i));
  // Comparing whole sets fails both when a key loses its name and when another entry gains a key
  // name.
  EXPECT_EQ(source_.KeyIndexes(), expected);
}

TEST_F(MasterPaletteTest, GameTitleScratchFillIsNeitherTextColour) {
  EXPECT_NE(source_.colours[1], source_.colours[0]);
  EXPECT_NE(source_.colours[1], source_.colours[255]);
}

TEST_F(MasterPaletteTest, RippleRampGrowsFromDarkToBright) {
  // Both ripple tables step through these in order of brightness.
  const int ramp[] = {16, 20, 93, 95, 94, 96, 129, 130, 138, 163};
  for (size_t i = 1; i < std::size(ramp); ++i) {
    // Strictly brighter: two equal neighbours would make a step of the ripple invisible.
    EXPECT_LT(Lum(ramp[i - 1]), Lum(ramp[i])) << ramp[i - 1] << " -> " << ramp[i];
  }
  EXPECT_LT(Lum(16), 40);    // the first and last steps almost vanish
  EXPECT_GT(Lum(163), 220);  // the peak is nearly white
}

TEST_F(MasterPaletteTest, JudgementRowsFadeOut) {
  const std::vector<std::vector<int>> rows = {
      {49, 47, 48, 46, 45, 42, 38, 35, 41, 43},            // Good
      {254, 254, 254, 251, 250, 246, 29, 43, 43, 43},      // Fault
      {201, 201, 201, 199, 198, 197, 207, 180, 180, 180},  // Hit
      {75, 75, 75, 85, 77, 73, 71, 74, 60, 82},            // Miss
  };
  for (const auto& row : rows) {
    for (size_t i = 1; i < row.size(); ++i) {
      // Equal neighbours are allowed here because the rows repeat indexes to hold a shade, as in
      // 254, 254, 254.
      EXPECT_LE(Lum(row[i]), Lum(row[i - 1])) << row[i - 1] << " -> " << row[i];
    }
    // The row must also lose over two thirds of its brightness: a first shade of 210 needs a last
    // one below 70.
    EXPECT_GT(Lum(row.front()), 3 * Lum(row.back()));
  }
  EXPECT_LT(Lum(207), 60);  // the judgement shadow is dark
}

TEST_F(MasterPaletteTest, NotesAreBrightInTheMiddleAndDarkAtTheEdge) {
  const int notes[16][3] = {{139, 215, 89}, {134, 9, 5},     {95, 94, 89},  {104, 107, 128},
                            {73, 71, 69},   {159, 173, 205}, {57, 67, 70},  {122, 123, 128},
                            {49, 45, 42},   {188, 222, 221}, {36, 26, 31},  {163, 164, 169},
                            {33, 34, 35},   {228, 229, 230}, {21, 22, 233}, {225, 230, 220}};
  // Each triple runs from the centre of the note to its edge. The centre must beat the edge by
  // more than 20, the shade between them by any amount, and those two are not compared with each
  // other.
  for (const auto& n : notes) {
    EXPECT_GT(Lum(n[0]), Lum(n[2]) + 20) << "lane with centre " << n[0];
    EXPECT_GT(Lum(n[1]), Lum(n[2])) << "lane with centre " << n[0];
  }
}

TEST_F(MasterPaletteTest, TextColoursReadOnDarkScreens) {
  // Main menu, select, game, options, result, loading, credits, list and name colours.
  for (int index : {226, 18, 214, 47, 201, 53, 251, 218, 23, 32, 58, 139, 134}) {
    // Every text colour has to lie above 120, close to the middle of the scale.
    EXPECT_GT(Lum(index), 120) << index;
  }
  // Fills that carry light text.
  EXPECT_LT(Lum(13), Lum(214) - 80);
  // This fill is held to a fixed limit of 88, while the one above is measured against text colour
  // 214.
  EXPECT_LT(Lum(64), 128 - 40);
}

}  // namespace
}  // namespace tam::tools::art
