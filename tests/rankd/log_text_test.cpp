/*
 * Checks that logged text is plain ASCII on one line and bounded in length.
 */
#include "rankd/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tam::rankd {
namespace {

TEST(LogText, EscapesEveryByteOutsidePrintableAscii) {
  struct Case {
    std::string text;
    std::string logged;
  };
  // The case with a zero byte gives its length, since a C string would end at that byte.
  const Case cases[] = {
      {"GET", "GET"},
      {"/song/ab c", "/song/ab c"},
      {"\x1b[31mGET", "\\x1b[31mGET"},
      {"a\r\nb", "a\\x0d\\x0ab"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f", "\\x7f"},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"},
      {"\\x1b", "\\\\x1b"},  // a client's own "\x1b" cannot pass for an escaped byte
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LogText(c.text), c.logged) << c.logged;
}

TEST(LogText, CutsLongTextAtItsLimit) {
  EXPECT_EQ(LogText(std::string(10, 'a'), 4), "aaaa...");
  EXPECT_EQ(LogText(std::string(4, 'a'), 4), "aaaa");
  // The limit counts bytes of input, not of output: two newlines become eight characters before
  // the dots.
  EXPECT_EQ(LogText("\n\n\n", 2), "\\x0a\\x0a...");
}

}  // namespace
}  // namespace tam::rankd
