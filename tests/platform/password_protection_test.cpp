/*
 * Checks that passwords survive sealing and unsealing under a key kept in a file, and that wrong
 * data or an unsuitable key file leads to refusal. Protect makes the key and its folders when they
 * are missing and returns the sealed bytes; Unprotect needs a key that already exists. Both depend
 * on the key file, so a test can change that file between calls to the same object and watch what
 * the next call does.
 */
#include "platform/password_protection.h"

#include <gtest/gtest.h>

#include "support/file_inspection.h"
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/trace.h"
#include "res/temp_directory.h"

namespace tam::platform {
namespace {

using testing_support::ModeOf;
using testing_support::ReadText;

bool Contains(const std::vector<uint8_t>& bytes, const std::string& needle) {
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

class PasswordProtectionTest : public ::testing::Test {
 protected:
  res::TempDirectory dir_;
  std::string key_path_ = dir_.Path() + "conf/tambala/password.key";
};

TEST_F(PasswordProtectionTest, RoundTripsUnderAPrivateKeyMadeOnFirstUse) {
  PasswordProtection protection(key_path_);
  EXPECT_FALSE(protection.Unprotect(std::vector<uint8_t>(64, 0)));
  EXPECT_FALSE(std::filesystem::exists(key_path_)) << "reading back never makes a key";

  TraceCapture trace;
  for (const std::string& plain :
       std::vector<std::string>{"hunter2-secret", "", std::string(32, 'p'), std::string("a\0b", 3)}) {
    const auto sealed = protection.Protect(plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), plain.size() + PasswordProtection::kNonceBytes + PasswordProtection::kMacBytes);
    // An empty needle is found in any non-empty data, so the search says nothing for the empty
    // password.
    if (!plain.empty()) {
      EXPECT_FALSE(Contains(*sealed, plain));
    }
    EXPECT_EQ(protection.Unprotect(*sealed), plain);
  }
  EXPECT_FALSE(trace.Contains("hunter2"));
  EXPECT_EQ(ModeOf(key_path_), 0600u);
  EXPECT_EQ(ModeOf(dir_.Path() + "conf/tambala"), 0700u);
  EXPECT_EQ(std::filesystem::file_size(key_path_), PasswordProtection::kKeyBytes);

  const auto first = protection.Protect("same");
  const auto second = protection.Protect("same");
  EXPECT_NE(*first, *second) << "every protection has its own nonce";
  EXPECT_EQ(PasswordProtection(key_path_).Unprotect(*first), "same") << "the key persists in its file";
}

TEST_F(PasswordProtectionTest, RefusesChangedTruncatedOrForeignData) {
  PasswordProtection protection(key_path_);
  const auto sealed = protection.Protect("hunter2-secret");
  ASSERT_TRUE(sealed);
  // One flipped bit is enough, wherever it falls. Each round starts from a fresh copy, so the
  // other bytes are intact.
  for (size_t i : {size_t{0}, size_t{23}, size_t{24}, sealed->size() - 1}) {
    auto changed = *sealed;
    changed[i] ^= 0x01;
    EXPECT_FALSE(protection.Unprotect(changed)) << "byte " << i;
  }
  EXPECT_FALSE(protection.Unprotect(std::span(*sealed).first(sealed->size() - 1)));
  EXPECT_FALSE(protection.Unprotect(std::span(*sealed).first(39)));
  EXPECT_FALSE(protection.Unprotect({}));

  PasswordProtection other(dir_.Path() + "other/password.key");
  // Gives `other` a key of its own first; without one the refusal below would not show that the
  // keys differ.
  ASSERT_TRUE(other.Protect("x"));
  EXPECT_FALSE(other.Unprotect(*sealed)) << "another user's key cannot read it";
}

TEST_F(PasswordProtectionTest, ADamagedKeyIsReplacedAndALooseOneMadePrivate) {
  PasswordProtection protection(key_path_);
  const auto before = protection.Protect("x");
  ASSERT_TRUE(before);

  chmod(key_path_.c_str(), 0644);
  // A key readable by others still works, and using it tightens the mode to 0600.
  EXPECT_TRUE(protection.Unprotect(*before));
  EXPECT_EQ(ModeOf(key_path_), 0600u);

  // The temporary stream closes at the end of the statement, so the 5-byte key is on disk before
  // the next call. What was sealed under the old key is lost, while Protect puts a new key in
  // place.
  std::ofstream(key_path_, std::ios::binary | std::ios::trunc) << "short";
  EXPECT_FALSE(protection.Unprotect(*before));
  const auto after = protection.Protect("y");
  ASSERT_TRUE(after);
  EXPECT_EQ(std::filesystem::file_size(key_path_), PasswordProtection::kKeyBytes);
  EXPECT_EQ(protection.Unprotect(*after), "y");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path() + "conf/tambala"),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary key file is left behind";
}

TEST_F(PasswordProtectionTest, NeverFollowsALinkInPlaceOfTheKey) {
  const std::string target = dir_.Path() + "elsewhere.key";
  std::ofstream(target, std::ios::binary) << std::string(32, 'k');
  std::filesystem::create_directories(dir_.Path() + "conf/tambala");
  std::filesystem::create_symlink(target, key_path_);
  PasswordProtection protection(key_path_);
  // Protect fails instead of reading the key through the link or replacing it, so both the target
  // and the link stay as they were.
  EXPECT_FALSE(protection.Protect("hunter2"));
  EXPECT_EQ(ReadText(target), std::string(32, 'k'));
  EXPECT_TRUE(std::filesystem::is_symlink(key_path_));
}

}  // namespace
}  // namespace tam::platform
