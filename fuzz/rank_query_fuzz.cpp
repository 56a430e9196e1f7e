// Feeds arbitrary text, as the rank=... value of a score query, to the ranking query readers
// the server uses. Besides the sanitizers' checks it aborts when a text that reads is not the
// one text of its fields (every query has exactly one written form), when a read query's song
// code is malformed or its names not as the builder fits them, when a text reads both as a query
// and as one of the earlier form, or when a read query verifies under a key that did not sign it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/rank_crypto.h"
#include "results/rank_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool old = tam::IsOldRankQuery(text);
  if (old) Require(text.size() <= tam::kRankQueryMaxLength);
  const auto query = tam::ParseRankQuery(text);
  if (!query) return 0;
  Require(!old);
  Require(text.size() <= tam::kRankQueryMaxLength);
  Require(query->signed_text + "." + tam::platform::Base64UrlEncode(query->signature) == text);
  Require(tam::IsValidRankId(query->fields.id));
  Require(tam::IsValidRankSongCode(tam::RankSongCode(query->fields)));
  std::string title = query->fields.title, artist = query->fields.artist;
  tam::FitRankNames(title, artist);
  Require(title == query->fields.title && artist == query->fields.artist);
  // A key no seed was signed with: its signature differs, and the text rebuilt with it differs
  // from the fuzzed one in the signature only.
  tam::platform::RankKeyPair other;
  other.secret_key.Bytes()[0] = 1;
  const auto rebuilt = tam::BuildRankQuery(query->fields, "fuzz.example.org", other.secret_key);
  Require(rebuilt.has_value());
  Require(rebuilt->substr(0, rebuilt->rfind('.')) == query->signed_text);
  Require(!tam::VerifyRankQuery(*query, "fuzz.example.org", other.public_key));
  return 0;
}
