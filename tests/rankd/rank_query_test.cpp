/*
 * Checks the signed text that carries a score to the ranking server, and the key functions beneath
 * it. Most tests start from the same sample fields, build a text with a cached key pair, parse it
 * and verify its signature against a server name and a public key. Parsing and verifying are
 * separate steps: a changed text can parse well and still fail to verify, so the tests check the
 * two results apart. The last tests cover the base64url coding, the salts and the key derivation
 * of earlier versions.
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

constexpr const char* kServer = "rank.example.org";

// Deriving keys costs a fraction of a second and 64 MiB: the tests derive each pair once.
const platform::RankKeyPair& KeysOf(const std::string& server, const std::string& id, const std::string& password) {
  // A std::map keeps its entries in place as it grows, so the references returned stay valid while
  // further pairs are added.
  static std::map<std::string, platform::RankKeyPair> keys;
  // The line breaks keep the three parts apart, so that different splits of the same letters do
  // not share an entry.
  const std::string name = server + '\n' + id + '\n' + password;
  auto found = keys.find(name);
  if (found == keys.end()) {
    auto pair = platform::DeriveRankKeyPair(password, platform::RankSaltOf(server, id));
    EXPECT_TRUE(pair.has_value());
    // A failed derivation is reported above and an empty pair is stored in its place, so the test
    // runs on instead of throwing here.
    found = keys.emplace(name, pair.value_or(platform::RankKeyPair())).first;
  }
  return found->second;
}
const platform::RankKeyPair& Keys() { return KeysOf(kServer, "Player01", "secret99"); }

// The fixed time and nonce make each build of these fields give the same text. The chart sums
// include 0 and 65535, the two ends of a 16-bit number, and the names are short enough to stay
// uncut.
RankQueryFields SampleFields() {
  RankQueryFields f;
  f.id = "Player01";
  f.score = 123456;
  f.song_size = 812;
  f.chart_sums = {10, 20, 65535, 0, 7, 300, 4000};
  f.percent = 87;
  f.song_codes = {2004, 3, 15};
  f.time = 1700000000;
  for (size_t i = 0; i < f.nonce.size(); ++i) f.nonce[i] = static_cast<uint8_t>(i * 17 + 3);
  f.title = "Starfield Run";
  f.artist = "Brasswood Studio";
  return f;
}

// Only for fields that are valid: value() throws when the builder refuses them, so tests of a
// refusal call BuildRankQuery themselves.
std::string Build(const RankQueryFields& f) { return BuildRankQuery(f, kServer, Keys().secret_key).value(); }

// The fields of `text` with its signature left as it is: a query someone changed.
std::string Resigned(const std::string& text, const RankQueryFields& changed) {
  platform::RankKeyPair other;  // all zero: not the player's key, so only the body matters
  const std::string body = BuildRankQuery(changed, kServer, other.secret_key).value();
  // The signature is the last field. The body is cut before its last dot, and the old signature is
  // added together with the dot in front of it.
  return body.substr(0, body.rfind('.')) + text.substr(text.rfind('.'));
}

// Encodes a name field by hand, which lets a test put in text that the builder would have cleaned
// or cut.
std::string B64(const std::string& text) {
  return platform::Base64UrlEncode({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(RankQuery, RoundTripKeepsEveryFieldAndVerifiesForItsServer) {
  const auto fields = SampleFields();
  const std::string text = Build(fields);
  const auto parsed = ParseRankQuery(text);
  ASSERT_TRUE(parsed.has_value()) << text;
  EXPECT_EQ(parsed->fields.id, fields.id);
  EXPECT_EQ(parsed->fields.score, fields.score);
  EXPECT_EQ(parsed->fields.song_size, fields.song_size);
  EXPECT_EQ(parsed->fields.chart_sums, fields.chart_sums);
  EXPECT_EQ(parsed->fields.percent, fields.percent);
  EXPECT_EQ(parsed->fields.song_codes, fields.song_codes);
  EXPECT_EQ(parsed->fields.time, fields.time);
  EXPECT_EQ(parsed->fields.nonce, fields.nonce);
  EXPECT_EQ(parsed->fields.title, "Starfield Run");
  EXPECT_EQ(parsed->fields.artist, "Brasswood Studio");
  EXPECT_TRUE(VerifyRankQuery(*parsed, kServer, Keys().public_key));
  // The version and the ID stand in the text as they are; the names are base64url, and the title
  // comes before the artist.
  EXPECT_EQ(text.rfind("t2.Player01.", 0), 0u) << text;
  EXPECT_NE(text.find("." + B64("Starfield Run") + "." + B64("Brasswood Studio") + "."), std::string::npos) << text;
}

TEST(RankQuery, NeverCarriesThePasswordOrAKeyAndIsSignedDeterministically) {
  const std::string text = Build(SampleFields());
  EXPECT_EQ(text.find("secret99"), std::string::npos);
  // Keys are searched for in base64url, the form in which the query writes its bytes.
  EXPECT_EQ(text.find(platform::Base64UrlEncode(Keys().secret_key.Bytes())), std::string::npos);
  EXPECT_EQ(text.find(platform::Base64UrlEncode(Keys().public_key)), std::string::npos);
  EXPECT_EQ(Build(SampleFields()), text) << "Ed25519 signs the same text alike";
}

// Only the player's secret key signs: a public key (all a server keeps) signs nothing that
// verifies, nor does another password, another ID's key or a key made for another server.
TEST(RankQuery, OnlyTheKeyOfThisIdPasswordAndServerVerifies) {
  const auto parsed = ParseRankQuery(Build(SampleFields())).value();
  EXPECT_TRUE(VerifyRankQuery(parsed, kServer, Keys().public_key));
  EXPECT_FALSE(VerifyRankQuery(parsed, kServer, KeysOf(kServer, "Player01", "secret98").public_key));
  EXPECT_FALSE(VerifyRankQuery(parsed, kServer, KeysOf(kServer, "Player02", "secret99").public_key));
  EXPECT_FALSE(VerifyRankQuery(parsed, "other.example.org", Keys().public_key)) << "made for another server";
  // The same ID and password on another server make other keys.
  EXPECT_NE(KeysOf("other.example.org", "Player01", "secret99").public_key, Keys().public_key);
  // A "secret key" made of the public key (a copied database holds nothing else) signs nothing.
  platform::RankSecretKey forged;
  // The public key fills the second 32 bytes, where an Ed25519 secret key of 64 bytes keeps its
  // public half. The seed in front of it is not the player's, so the signature cannot match.
  std::copy(Keys().public_key.begin(), Keys().public_key.end(), forged.Bytes().begin() + 32);
  const auto forged_query = ParseRankQuery(BuildRankQuery(SampleFields(), kServer, forged).value()).value();
  EXPECT_FALSE(VerifyRankQuery(forged_query, kServer, Keys().public_key));
}

TEST(RankQuery, TheLongestQueryIsExactlyTheLimitAndUrlSafe) {
  struct Case {
    const char* what;
    std::string title, artist;
    size_t length;
  };
  // Without names the text is 2 for the version, 32 for the ID, 64 for the numbers, 86 for the
  // signature and 5 dots: 189. The names may add 43 characters: 32 bytes of title make 43, so 232.
  // Halves of 16 and 15 bytes make 22 + 20 = 42, so 231. "Go" makes 3 and leaves 40, which is 30
  // bytes of artist.
  const Case cases[] = {
      {"no names", "", "", 189},
      {"a long title alone takes the whole budget", std::string(80, 'T'), "", 232},
      {"two long names take a half each", std::string(80, 'T'), std::string(80, 'A'), 231},
      {"a short title leaves the rest to the artist", "Go", std::string(80, 'A'), 232},
  };
  for (const Case& c : cases) {
    RankQueryFields f = SampleFields();
    f.id = std::string(32, 'W');
    // The numbers have a fixed width, so their extremes do not lengthen the text; they show that
    // the lowest score and the latest time come back unchanged.
    f.score = INT32_MIN;
    f.song_size = 65535;
    f.chart_sums.fill(65535);
    f.percent = 65535;
    f.song_codes.fill(65535);
    f.time = UINT32_MAX;
    f.title = c.title;
    f.artist = c.artist;
    const auto text = BuildRankQuery(f, kServer, Keys().secret_key);
    ASSERT_TRUE(text.has_value()) << c.what;
    EXPECT_EQ(text->size(), c.length) << c.what;
    EXPECT_LE(text->size(), kRankQueryMaxLength) << c.what;
    for (char ch : *text) {
      // The cast is needed because isalnum is undefined for a negative char.
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.') << ch;
    }
    const auto parsed = ParseRankQuery(*text);
    ASSERT_TRUE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed->fields.score, INT32_MIN);
    // The time must come back as a large positive number, not as a negative 32-bit one.
    EXPECT_EQ(parsed->fields.time, int64_t{UINT32_MAX});
  }
}

TEST(RankQuery, NamesAreCleanedAndCutAtACharacterBoundary) {
  struct Case {
    const char* what;
    std::string title, artist, fitted_title, fitted_artist;
  };
  const std::string e_acute = "e\xcc\x81";  // e and a combining acute: one character
  const std::string hangul = "\xea\xb0\x80";  // one syllable, three bytes
  // In the cut cases 31 letters and a three-byte character make 34 bytes, over the 32 allowed, so
  // the whole character goes; after 29 letters it fits exactly. In the last case \xc2\x85 is one
  // valid control character of two bytes and becomes a single '?', while the broken bytes \xff and
  // \xc3 become one each.
  const Case cases[] = {
      {"short names stay", "Ode to Joy", "Ludwig van Beethoven", "Ode to Joy", "Ludwig van Beethoven"},
      {"a long title alone keeps 32 bytes", std::string(40, 't'), "", std::string(32, 't'), ""},
      {"two long names keep 16 and 15 bytes", std::string(40, 't'), std::string(40, 'a'), std::string(16, 't'),
       std::string(15, 'a')},
      {"a cut never splits a UTF-8 sequence", std::string(31, 't') + hangul, "", std::string(31, 't'), ""},
      {"a cut never parts a letter from its accent", std::string(31, 't') + e_acute, "", std::string(31, 't'), ""},
      {"a whole accented letter that fits stays", std::string(29, 't') + e_acute, "",
       std::string(29, 't') + e_acute, ""},
      {"control characters and broken UTF-8 become '?'", "Tab\there\x7f", "\xff\xc3 x\xc2\x85", "Tab?here?",
       "?? x?"},
  };
  for (const Case& c : cases) {
    std::string title = c.title, artist = c.artist;
    // The names are fitted once directly and once through a built query, so the builder has to
    // apply the same rules as FitRankNames.
    FitRankNames(title, artist);
    EXPECT_EQ(title, c.fitted_title) << c.what;
    EXPECT_EQ(artist, c.fitted_artist) << c.what;
    RankQueryFields f = SampleFields();
    f.title = c.title;
    f.artist = c.artist;
    const auto parsed = ParseRankQuery(Build(f));
    ASSERT_TRUE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed->fields.title, c.fitted_title) << c.what;
    EXPECT_EQ(parsed->fields.artist, c.fitted_artist) << c.what;
  }
}

TEST(RankQuery, AnyChangedFieldBreaksTheSignature) {
  const std::string text = Build(SampleFields());
  // Each change leaves the fields valid, so the refusal has to come from the signature and not
  // from the builder or the parser.
  const std::pair<const char*, void (*)(RankQueryFields&)> changes[] = {
      {"score", [](RankQueryFields& f) { f.score = 923456; }},
      {"SongSize", [](RankQueryFields& f) { f.song_size = 813; }},
      {"a chart sum", [](RankQueryFields& f) { f.chart_sums[0] = 11; }},
      {"percent", [](RankQueryFields& f) { f.percent = 100; }},
      {"a song code", [](RankQueryFields& f) { f.song_codes[2] = 16; }},
      {"time", [](RankQueryFields& f) { f.time += 1; }},
      {"nonce", [](RankQueryFields& f) { f.nonce[0] ^= 1; }},
      {"ID", [](RankQueryFields& f) { f.id = "Player02"; }},
      {"title", [](RankQueryFields& f) { f.title = "Starfield Ran"; }},
      {"artist", [](RankQueryFields& f) { f.artist = ""; }},
  };
  for (const auto& [what, change] : changes) {
    RankQueryFields f = SampleFields();
    change(f);
    const std::string changed = Resigned(text, f);
    // Makes sure the change reached the text; an unchanged text would verify and say nothing about
    // the field.
    ASSERT_NE(changed, text) << what;
    const auto parsed = ParseRankQuery(changed);
    ASSERT_TRUE(parsed.has_value()) << changed;
    EXPECT_FALSE(VerifyRankQuery(*parsed, kServer, Keys().public_key)) << what;
  }
}

TEST(RankQuery, MalformedTextsAreRefused) {
  const std::string good = Build(SampleFields());
  // Splits the text at its dots into version, ID, numbers, title, artist and signature, in that
  // order.
  const auto parts = [&] {
    std::vector<std::string> p;
    size_t start = 0;
    for (size_t at; (at = good.find('.', start)) != std::string::npos; start = at + 1) p.push_back(good.substr(start, at - start));
    p.push_back(good.substr(start));
    return p;
  }();
  ASSERT_EQ(parts.size(), 6u);
  // Gives the good text with one field replaced, so each case built with it has a single fault.
  auto with = [&](size_t field, const std::string& value) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + (i == field ? value : parts[i]);
    return out;
  };
  // The padding case has 84 + 2 = 86 characters, the right length for a signature, so it is
  // refused for its '=' signs alone.
  const std::string cases[] = {
      "",
      "t2",
      with(0, "t3"),                                           // unknown version
      good + ".x",                                             // a field too many
      good.substr(0, good.rfind('.')),                         // no signature
      with(5, parts[5].substr(1)),                             // signature one character short
      with(5, parts[5] + "A"),                                 // signature too long
      with(5, parts[5].substr(0, 84) + "=="),                  // padding
      with(1, ""),                                             // empty ID
      with(1, "Play-er"),                                      // ID not letters and digits
      with(1, std::string(33, 'a')),                           // ID of 33
      with(2, parts[2].substr(1)),                             // numbers cut
      with(2, parts[2] + "AA"),                                // numbers too long
      with(3, B64("Tab\there")),                               // a control character in the title
      with(4, B64("\xff")),                                    // broken UTF-8 in the artist
      with(3, B64(std::string(33, 't'))),                      // a title longer than its budget
      with(3, parts[3] + "+"),                                 // not the URL alphabet
  };
  for (const auto& text : cases) EXPECT_FALSE(ParseRankQuery(text).has_value()) << text;
  // The untouched text still parses, which ties the refusals above to the change made in each.
  EXPECT_TRUE(ParseRankQuery(good).has_value());
}

TEST(RankQuery, OverLongTextIsRefusedBeforeReading) {
  std::string text = Build(SampleFields());
  // The search starts at index 3, past the dot of "t2.", and finds the dot after the ID. The zeros
  // lengthen the ID, and their number alone puts the text over the limit.
  text.insert(text.find('.', 3), std::string(kRankQueryMaxLength, '0'));
  EXPECT_GT(text.size(), kRankQueryMaxLength);
  EXPECT_FALSE(ParseRankQuery(text).has_value());
}

TEST(RankQuery, InvalidFieldsBuildNothing) {
  RankQueryFields f = SampleFields();
  f.id = "no spaces";
  EXPECT_FALSE(BuildRankQuery(f, kServer, Keys().secret_key).has_value());
  f = SampleFields();
  f.time = -1;
  EXPECT_FALSE(BuildRankQuery(f, kServer, Keys().secret_key).has_value());
  // The time has to fit 32 unsigned bits. Widening to int64_t before adding 1 gives 4294967296; in
  // 32 bits the sum would wrap to 0, a valid time.
  f.time = int64_t{UINT32_MAX} + 1;
  EXPECT_FALSE(BuildRankQuery(f, kServer, Keys().secret_key).has_value());
}

// A query of an earlier version of the game (made by it for Player01 with password secret99):
// recognised as one, never read as a query of this version.
TEST(RankQuery, QueriesOfTheEarlierFormAreRecognisedButNotRead) {
  const std::string old =
      "t1.Player01.123456.812.10-20-65535-0-7-300-4000.87.2004-3-15.1700000000.AxQlNkdYaXqLnK2-z-DxAg."
      "T9Ss5v1J1sUiyRSmOWOYeuPbLEsYvggVYP1qRj8nMZ4";
  EXPECT_TRUE(IsOldRankQuery(old));
  EXPECT_FALSE(ParseRankQuery(old).has_value());
  EXPECT_FALSE(IsOldRankQuery(Build(SampleFields())));
  // The first 18 characters of the old text end with its score, so the second case differs only by
  // a zero in front of the score. The others have a signature one character short, a field too
  // many and far too few fields.
  for (const std::string& broken : {old.substr(0, old.size() - 1), "t1.Player01.0123456" + old.substr(18),
                                    old + ".x", std::string("t1.x")})
    EXPECT_FALSE(IsOldRankQuery(broken)) << broken;
}

TEST(RankQuery, QueryMadeNowHasTheTimeOfNowAndAFreshNonce) {
  const auto before = std::chrono::system_clock::now();
  const auto first = BuildRankQueryNow(SampleFields(), kServer, Keys().secret_key);
  const auto second = BuildRankQueryNow(SampleFields(), kServer, Keys().secret_key);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  const auto a = ParseRankQuery(*first).value();
  const auto b = ParseRankQuery(*second).value();
  using std::chrono::seconds;
  // Both bounds are cut to whole seconds like the time in the query, so a build within the same
  // second as either bound still passes.
  EXPECT_GE(a.fields.time, std::chrono::duration_cast<seconds>(before.time_since_epoch()).count());
  EXPECT_LE(a.fields.time, std::chrono::duration_cast<seconds>(after.time_since_epoch()).count());
  EXPECT_NE(a.fields.nonce, b.fields.nonce);
  // The builder puts its own nonce in place of the one in the fields, while the score is kept.
  EXPECT_NE(a.fields.nonce, SampleFields().nonce);
  EXPECT_EQ(a.fields.score, 123456);
  EXPECT_TRUE(VerifyRankQuery(a, kServer, Keys().public_key));
  RankQueryFields bad = SampleFields();
  bad.id = "";
  EXPECT_FALSE(BuildRankQueryNow(bad, kServer, Keys().secret_key).has_value());
}

TEST(RankQuery, SongCodeNamesTheChart) {
  RankQueryFields f = SampleFields();
  const std::string code = RankSongCode(f);
  // Each number is four hex digits: 2004 is 07d4, 3 is 0003, 15 is 000f, then the size 812 as 032c
  // and the seven chart sums from 10 as 000a to 4000 as 0fa0.
  EXPECT_EQ(code, "07d40003000f032c000a0014ffff00000007012c0fa0");
  EXPECT_TRUE(IsValidRankSongCode(code));
  f.chart_sums[6] += 1;
  EXPECT_NE(RankSongCode(f), code);
  EXPECT_FALSE(IsValidRankSongCode(code.substr(1)));
  // Capital hex digits are refused, so a chart has one spelling of its code.
  EXPECT_FALSE(IsValidRankSongCode("07D40003000f032c000a0014ffff00000007012c0fa0"));
}

TEST(RankCrypto, Base64UrlHasOneTextPerByteString) {
  // Lengths from 0 to 39 cover the empty string and all three remainders of a division by 3, where
  // the last group of characters differs.
  for (size_t n = 0; n < 40; ++n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(255 - i * 7);
    const std::string text = platform::Base64UrlEncode(bytes);
    EXPECT_EQ(platform::Base64UrlDecode(text), bytes) << n;
  }
  // Two characters hold 12 bits, one byte and 4 bits over. B ends in a 1 bit; accepting it would
  // give the same byte a second text.
  EXPECT_FALSE(platform::Base64UrlDecode("AB").has_value());    // left-over bits not zero
  EXPECT_TRUE(platform::Base64UrlDecode("AA").has_value());
  EXPECT_FALSE(platform::Base64UrlDecode("A").has_value());     // no encoder makes 1 of 4
  EXPECT_FALSE(platform::Base64UrlDecode("AA+/").has_value());  // not the URL alphabet
  // Three characters hold 18 bits: two bytes and 2 bits over, so a fixed size of 3 cannot be met.
  EXPECT_TRUE(platform::Base64UrlDecodeFixed<2>("AAA").has_value());
  EXPECT_FALSE(platform::Base64UrlDecodeFixed<3>("AAA").has_value());
}

TEST(RankCrypto, SaltsArePerIdAndServerAndNoncesDiffer) {
  // A salt follows from the server and the ID alone, so the same password gives the same key again
  // with no salt stored.
  EXPECT_EQ(platform::RankSaltOf(kServer, "Player01"), platform::RankSaltOf(kServer, "Player01"));
  EXPECT_NE(platform::RankSaltOf(kServer, "Player01"), platform::RankSaltOf(kServer, "Player02"));
  EXPECT_NE(platform::RankSaltOf(kServer, "Player01"), platform::RankSaltOf("other.example.org", "Player01"));
  // The name and the ID are kept apart: no other split of the same letters has the same salt.
  EXPECT_NE(platform::RankSaltOf("ab", "c"), platform::RankSaltOf("a", "bc"));
  EXPECT_NE(platform::RandomRankNonce(), platform::RandomRankNonce());
  EXPECT_TRUE(platform::IsUsableRankPublicKey(Keys().public_key));
  EXPECT_FALSE(platform::IsUsableRankPublicKey(platform::RankPublicKey{}));
}

// The key and salt earlier versions derived (made by them for Player01 with password secret99):
// an ID they registered is renewed by checking its password against this key.
TEST(RankCrypto, TheOldKeyIsTheOneEarlierVersionsDerived) {
  EXPECT_EQ(platform::Base64UrlEncode(platform::OldRankSaltOf("Player01")), "qbVNZ7HIVlgmB76zQHYvww");
  const auto old_key = platform::DeriveOldRankKey("Player01", "secret99");
  ASSERT_TRUE(old_key.has_value());
  const auto expected = platform::Base64UrlDecode("siYZP4EkO4iUT7Pql_80wEcDLahClAiLAmvAkzEEGqU").value();
  EXPECT_TRUE(platform::SameOldRankKey(*old_key, expected));
  // A password one character off must not pass the check against the old key.
  EXPECT_FALSE(platform::SameOldRankKey(platform::DeriveOldRankKey("Player01", "secret98").value(), expected));
}

}  // namespace
}  // namespace tam
