/*
 * Checks both sides of 2.0.22, the lowest media version accepted, and the text of the alert.
 */
#include <gtest/gtest.h>

#include "shell/program.h"

namespace tam {
namespace {

TEST(ProgramTest, MediaVersionCheck) {
  EXPECT_TRUE(MediaVersionTooOld(1, 2, 15));
  EXPECT_TRUE(MediaVersionTooOld(2, 0, 21));
  EXPECT_FALSE(MediaVersionTooOld(2, 0, 22));
  // The minor version counts before the patch, so 2.26.5 passes although 5 is below 22.
  EXPECT_FALSE(MediaVersionTooOld(2, 26, 5));
  EXPECT_FALSE(MediaVersionTooOld(3, 0, 0));
  EXPECT_NE(MediaVersionAlertText().find("SDL 2.0.22"), std::string::npos);
  EXPECT_NE(MediaVersionAlertText().find("이상에서만 정상적으로 동작합니다."), std::string::npos);
}

}  // namespace
}  // namespace tam
