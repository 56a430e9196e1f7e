/*
 * Checks that Ordinal takes its ending from the last digit (21st, 42nd, 23rd), except that numbers
 * whose last two digits are 11 to 13 end in th, as in 111th.
 */
#include "results/ordinal.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

TEST(OrdinalTest, EnglishOrdinals) {
  const struct {
    int place;
    const char* text;
  } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"},  {11, "11th"},
               {12, "12th"}, {13, "13th"}, {14, "14th"}, {21, "21st"}, {22, "22nd"},  {23, "23rd"},
               {41, "41st"}, {42, "42nd"}, {50, "50th"}, {0, "0th"},   {101, "101st"}, {111, "111th"},
               {112, "112th"}, {213, "213th"}};
  for (const auto& c : cases) EXPECT_EQ(Ordinal(c.place), c.text) << c.place;
}

}  // namespace
}  // namespace tam
