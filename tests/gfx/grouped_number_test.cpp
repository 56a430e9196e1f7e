/*
 * Checks that GroupedNumber writes an unsigned 64-bit value in decimal with commas between groups
 * of three digits, from 0 to the type's largest value.
 */
#include "gfx/grouped_number.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

TEST(GroupedNumberTest, CommasBetweenTheThousands) {
  const struct {
    uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},           {7, "7"},
      {999, "999"},       {1000, "1,000"},
      {1234, "1,234"},    {20000, "20,000"},
      {999999, "999,999"}, {1000000, "1,000,000"},
      {18446744073709551615u, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace tam
