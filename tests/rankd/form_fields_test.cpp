/*
 * Checks how ParseFormFields splits a form body into a map of decoded fields, and which bodies it
 * refuses as a whole.
 */
#include "rankd/form_fields.h"

#include <gtest/gtest.h>

namespace tam::rankd {
namespace {

TEST(FormFields, ReadsFieldsAndEscapes) {
  // %63 becomes c and + a space; the empty piece between && is skipped, and flag without = reads
  // as empty.
  const auto fields = ParseFormFields("id=Alice&password=se%63ret+99&&empty=&flag");
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(fields->at("id"), "Alice");
  EXPECT_EQ(fields->at("password"), "secret 99");
  EXPECT_EQ(fields->at("empty"), "");
  EXPECT_EQ(fields->at("flag"), "");
  EXPECT_EQ(fields->at("id").size(), 5u);
  EXPECT_EQ(ParseFormFields("a=%3D%26b")->at("a"), "=&b");
  EXPECT_TRUE(ParseFormFields("")->empty());
}

TEST(FormFields, RefusesBadEscapesAndRepeatedFields) {
  for (const char* body : {"id=%", "id=%4", "id=%4g", "id=%%41", "id=a&id=b", "a%zz=1"}) {
    EXPECT_FALSE(ParseFormFields(body).has_value()) << body;
  }
}

}  // namespace
}  // namespace tam::rankd
