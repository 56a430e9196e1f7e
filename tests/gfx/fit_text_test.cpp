#include "gfx/fit_text.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

// Every byte is 5 pixels wide, like a fixed-width font.
int Five(std::string_view text) { return static_cast<int>(text.size()) * 5; }

TEST(FitTextTest, CutsWithAnEllipsisInsideTheField) {
  const struct {
    const char* text;
    int width;
    const char* fitted;
  } cases[] = {
      {"Blue Alley Walk", 75, "Blue Alley Walk"},  // exactly fits
      {"Blue Alley Walk", 74, "Blue Alley..."},    // 13 bytes: 65 pixels, the blank before the dots goes
      {"Blue Alley Walk", 50, "Blue Al..."},
      {"Blue Alley Walk", 15, "..."},
      {"Blue Alley Walk", 14, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string fitted = FitText(c.text, c.width, Five);
    EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.width;
    EXPECT_LE(Five(fitted), c.width) << "never past the field";
  }
}

TEST(FitTextTest, NeverCutsInsideAUtf8Character) {
  // "가나다" is three characters of three bytes each.
  const std::string hangul = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4";
  EXPECT_EQ(FitText(hangul, 30, Five, "~"), "\xEA\xB0\x80~");
}

}  // namespace
}  // namespace tam
