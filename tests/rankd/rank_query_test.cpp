/*
 * Checks the text form of a score query and the cryptography under it. SampleFields gives one
 * fixed play; BuildRankQuery turns it and a key into ten fields joined by dots, ending in a nonce
 * and a tag. ParseRankQuery reads that text back without a key, and VerifyRankQuery then tells
 * whether the tag fits the fields under a given key. The tests change the text, the key or the
 * fields between these steps. Keys come from a cache kept for the whole process, so the first test
 * to need an ID and password pays for deriving them.
 */
#include "results/rank_query.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>

#include "platform/rank_crypto.h"

namespace tam {
namespace {

// Deriving a key costs a fraction of a second and 64 MiB: the tests derive each one once.
const platform::RankKey& KeyOf(const std::string& id, const std::string& password) {
  // References into a std::map stay valid when more keys are added, so a test may hold one key
  // while it asks for another.
  static std::map<std::string, platform::RankKey> keys;
  // The line break keeps apart pairs that would otherwise join to the same name, such as ab with c
  // and a with bc.
  const std::string name = id + '\n' + password;
  auto found = keys.find(name);
  if (found == keys.end()) {
    auto key = platform::DeriveRankKey(id, password);
    EXPECT_TRUE(key.has_value());
    // When derivation fails, the check above has already failed the test; a default key is stored
    // so that there is still something to refer to.
    found = keys.emplace(name, key.value_or(platform::RankKey())).first;
  }
  return found->second;
}

RankQueryFields SampleFields() {
  RankQueryFields f;
  f.id = "Player01";
  f.score = 123456;
  f.song_size = 812;
  f.chart_sums = {10, 20, 65535, 0, 7, 300, 4000};
  f.percent = 87;
  f.song_codes = {2004, 3, 15};
  f.time = 1700000000;
  // Fixed bytes 3, 20, 37 and so on, cut to 8 bits, so that tests can tell this nonce from a
  // random one.
  for (size_t i = 0; i < f.nonce.size(); ++i) f.nonce[i] = static_cast<uint8_t>(i * 17 + 3);
  return f;
}

TEST(RankQuery, RoundTripKeepsEveryFieldAndVerifies) {
  const auto& key = KeyOf("Player01", "secret99");
  const auto fields = SampleFields();
  const auto text = BuildRankQuery(fields, key);
  ASSERT_TRUE(text.has_value());
  const auto parsed = ParseRankQuery(*text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->fields.id, fields.id);
  EXPECT_EQ(parsed->fields.score, fields.score);
  EXPECT_EQ(parsed->fields.song_size, fields.song_size);
  EXPECT_EQ(parsed->fields.chart_sums, fields.chart_sums);
  EXPECT_EQ(parsed->fields.percent, fields.percent);
  EXPECT_EQ(parsed->fields.song_codes, fields.song_codes);
  EXPECT_EQ(parsed->fields.time, fields.time);
  EXPECT_EQ(parsed->fields.nonce, fields.nonce);
  EXPECT_TRUE(VerifyRankQuery(*parsed, key));
  // rfind from position 0 can match only at the start, so this is a prefix test. It pins the order
  // of the first eight fields; the nonce and the tag follow.
  EXPECT_EQ(text->rfind("t1.Player01.123456.812.10-20-65535-0-7-300-4000.87.2004-3-15.1700000000.", 0), 0u)
      << *text;
}

TEST(RankQuery, NeverCarriesThePasswordOrTheKey) {
  const auto& key = KeyOf("Player01", "secret99");
  const auto text = BuildRankQuery(SampleFields(), key).value();
  EXPECT_EQ(text.find("secret99"), std::string::npos);
  EXPECT_EQ(text.find(platform::Base64UrlEncode(key.Bytes())), std::string::npos);
}

TEST(RankQuery, LongestFieldsStayWithinTheLimitAndUrlSafe) {
  RankQueryFields f = SampleFields();
  f.id = std::string(32, 'W');
  f.score = INT32_MIN;
  f.song_size = 65535;
  f.chart_sums.fill(65535);
  f.percent = 65535;
  f.song_codes.fill(65535);
  f.time = 999999999999;
  // The key belongs to Player01 and not to the ID of 32 letters. Building does not mind, and this
  // test never verifies the tag.
  const auto text = BuildRankQuery(f, KeyOf("Player01", "secret99"));
  ASSERT_TRUE(text.has_value());
  EXPECT_LE(text->size(), kRankQueryMaxLength);
  for (char c : *text) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')
        << c;
  }
  const auto parsed = ParseRankQuery(*text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->fields.score, INT32_MIN);
  EXPECT_EQ(parsed->fields.time, 999999999999);
}

TEST(RankQuery, AnotherPasswordOrAnotherIdDoesNotVerify) {
  const auto text = BuildRankQuery(SampleFields(), KeyOf("Player01", "secret99")).value();
  // Parsing succeeds whatever key made the tag; a wrong key shows only when the query is verified.
  const auto parsed = ParseRankQuery(text).value();
  EXPECT_FALSE(VerifyRankQuery(parsed, KeyOf("Player01", "secret98")));
  // The same password under another ID has another salt and so another key.
  EXPECT_FALSE(VerifyRankQuery(parsed, KeyOf("Player02", "secret99")));
}

TEST(RankQuery, AnyChangedFieldBreaksTheTag) {
  const auto& key = KeyOf("Player01", "secret99");
  const std::string text = BuildRankQuery(SampleFields(), key).value();
  // Each replacement is itself a valid value, so the text still parses and only the tag can give
  // the change away. The dots around a number tie the match to one whole field.
  const std::pair<std::string, std::string> changes[] = {
      {".123456.", ".923456."},          // score
      {".812.", ".813."},                // SongSize
      {".10-20-", ".11-20-"},            // a chart sum
      {".87.", ".100."},                 // percent
      {".2004-3-15.", ".2004-3-16."},    // a song code
      {".1700000000.", ".1700000001."},  // time
      {"Player01", "Player02"},          // ID
  };
  for (const auto& [from, to] : changes) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    const auto parsed = ParseRankQuery(changed);
    ASSERT_TRUE(parsed.has_value()) << changed;
    EXPECT_FALSE(VerifyRankQuery(*parsed, key)) << from << " -> " << to;
  }
  // A changed nonce.
  std::string changed = text;
  // The inner search finds the dot before the tag, the outer one the dot before the nonce; one
  // further is the first character of the nonce.
  const size_t nonce_at = changed.rfind('.', changed.rfind('.') - 1) + 1;
  // The first character carries six whole bits of the first byte, so swapping it leaves the length
  // and any left-over bits at the end alone, and the nonce still decodes.
  changed[nonce_at] = changed[nonce_at] == 'A' ? 'B' : 'A';
  const auto parsed = ParseRankQuery(changed);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(VerifyRankQuery(*parsed, key));
}

TEST(RankQuery, MalformedTextsAreRefused) {
  const std::string good = BuildRankQuery(SampleFields(), KeyOf("Player01", "secret99")).value();
  const size_t tag_at = good.rfind('.') + 1;
  const std::string tag = good.substr(tag_at);
  const std::string head = good.substr(0, good.find(".123456."));  // "t1.Player01"
  // Starts at the dot before SongSize, so head, a score and tail make a whole query again.
  // Dropping 4 characters from tail removes .812 as well.
  const std::string tail = good.substr(good.find(".812."));
  const std::string cases[] = {
      "",
      "t1",
      "t2" + good.substr(2),                                   // unknown version
      good + ".x",                                             // a field too many
      good.substr(0, tag_at - 1),                              // no tag
      good.substr(0, good.size() - 1),                         // tag one character short
      good.substr(0, tag_at) + tag + "A",                      // tag too long
      good.substr(0, tag_at) + tag.substr(0, 42) + "=",        // padding
      "t1..123456" + tail,                                     // empty ID
      "t1.Play-er.123456" + tail,                              // ID not letters and digits
      "t1." + std::string(33, 'a') + ".123456" + tail,         // ID of 33
      head + ".0123456" + tail,                                // leading zero
      head + ".+123456" + tail,                                // plus sign
      head + ".-0" + tail,                                     // minus zero
      head + ".2147483648" + tail,                             // score beyond 32 bits
      head + ".12 3456" + tail,                                // space
      head + ".123456.65536" + tail.substr(4),                 // SongSize beyond 16 bits
      head + ".123456.812.10-20-65535-0-7-300.87" + tail.substr(tail.find(".2004")),  // 6 sums
      good.substr(0, good.find(".2004-3-15.")) + ".2004-3." + good.substr(good.find("1700000000")),
      good.substr(0, good.find("1700000000")) + "1234567890123." + good.substr(good.find("1700000000") + 11),
  };
  for (const auto& text : cases) EXPECT_FALSE(ParseRankQuery(text).has_value()) << text;
}

TEST(RankQuery, OverLongTextIsRefusedBeforeReading) {
  std::string text = BuildRankQuery(SampleFields(), KeyOf("Player01", "secret99")).value();
  // The search starts after t1. and so finds the dot that ends the ID; the zeros lengthen the ID
  // and add no dot.
  text.insert(text.find('.', 3), std::string(kRankQueryMaxLength, '0'));  // still 10 fields
  EXPECT_GT(text.size(), kRankQueryMaxLength);
  EXPECT_FALSE(ParseRankQuery(text).has_value());
}

TEST(RankQuery, InvalidFieldsBuildNothing) {
  RankQueryFields f = SampleFields();
  f.id = "no spaces";
  EXPECT_FALSE(BuildRankQuery(f, KeyOf("Player01", "secret99")).has_value());
  f = SampleFields();
  f.time = -1;
  EXPECT_FALSE(BuildRankQuery(f, KeyOf("Player01", "secret99")).has_value());
}

TEST(RankQuery, QueryMadeNowHasTheTimeOfNowAndAFreshNonce) {
  const auto before = std::chrono::system_clock::now();
  // This call takes the password and derives the key itself; the time and nonce in the sample are
  // replaced, as the checks below show.
  const auto first = BuildRankQueryNow(SampleFields(), "secret99");
  const auto second = BuildRankQueryNow(SampleFields(), "secret99");
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  const auto a = ParseRankQuery(*first).value();
  const auto b = ParseRankQuery(*second).value();
  using std::chrono::seconds;
  // Both bounds are cut to whole seconds like the time in the query; comparing with the finer
  // clock value could fail within the same second.
  EXPECT_GE(a.fields.time, std::chrono::duration_cast<seconds>(before.time_since_epoch()).count());
  EXPECT_LE(a.fields.time, std::chrono::duration_cast<seconds>(after.time_since_epoch()).count());
  EXPECT_NE(a.fields.nonce, b.fields.nonce);
  EXPECT_NE(a.fields.nonce, SampleFields().nonce);
  EXPECT_EQ(a.fields.score, 123456);
  EXPECT_TRUE(VerifyRankQuery(a, KeyOf("Player01", "secret99")));
  EXPECT_FALSE(BuildRankQueryNow(SampleFields(), "secret99").value().empty());
  RankQueryFields bad = SampleFields();
  bad.id = "";
  EXPECT_FALSE(BuildRankQueryNow(bad, "secret99").has_value());
}

TEST(RankQuery, SongCodeNamesTheChart) {
  RankQueryFields f = SampleFields();
  const std::string code = RankSongCode(f);
  // Eleven numbers of four hex digits each: the three song codes, SongSize, then the seven chart
  // sums. 2004 is 07d4, 812 is 032c and 4000 is 0fa0. Score, percent, ID and time have no part in
  // it.
  EXPECT_EQ(code, "07d40003000f032c000a0014ffff00000007012c0fa0");
  EXPECT_TRUE(IsValidRankSongCode(code));
  f.chart_sums[6] += 1;
  EXPECT_NE(RankSongCode(f), code);
  // 43 digits are refused, and so are capitals below, so that a chart cannot go under two
  // spellings of one code.
  EXPECT_FALSE(IsValidRankSongCode(code.substr(1)));
  EXPECT_FALSE(IsValidRankSongCode("07D40003000f032c000a0014ffff00000007012c0fa0"));
}

TEST(RankCrypto, Base64UrlHasOneTextPerByteString) {
  // Lengths 0 to 39 cover all three remainders of division by 3, where the last group of
  // characters differs in length.
  for (size_t n = 0; n < 40; ++n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(255 - i * 7);
    const std::string text = platform::Base64UrlEncode(bytes);
    EXPECT_EQ(platform::Base64UrlDecode(text), bytes) << n;
  }
  // Two characters hold 12 bits, of which one byte uses 8. B is 1, so the 4 bits left over are
  // 0001; with AA they are zero.
  EXPECT_FALSE(platform::Base64UrlDecode("AB").has_value());    // left-over bits not zero
  EXPECT_TRUE(platform::Base64UrlDecode("AA").has_value());
  EXPECT_FALSE(platform::Base64UrlDecode("A").has_value());     // no encoder makes 1 of 4
  EXPECT_FALSE(platform::Base64UrlDecode("AA+/").has_value());  // not the URL alphabet
}

TEST(RankCrypto, SaltIsPerIdAndNoncesDiffer) {
  // The salt must come out the same each time, or the same ID and password would not lead to the
  // same key again.
  EXPECT_EQ(platform::RankSalt("Player01"), platform::RankSalt("Player01"));
  EXPECT_NE(platform::RankSalt("Player01"), platform::RankSalt("Player02"));
  EXPECT_NE(platform::RandomRankNonce(), platform::RandomRankNonce());
}

}  // namespace
}  // namespace tam
