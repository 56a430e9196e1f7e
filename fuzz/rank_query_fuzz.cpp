// Feeds arbitrary text, as the rank=... value of a score query, to the ranking query reader
// the server uses. Besides the sanitizers' checks it aborts when a text that reads is not the
// one text of its fields (every query has exactly one written form), when a read query's song
// code is malformed, or when a read query verifies under a key that did not tag it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/rank_crypto.h"
#include "results/rank_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto query = tam::ParseRankQuery(text);
  if (!query) return 0;
  Require(text.size() <= tam::kRankQueryMaxLength);
  Require(query->signed_text + "." + tam::platform::Base64UrlEncode(query->tag) == text);
  Require(tam::IsValidRankId(query->fields.id));
  Require(tam::IsValidRankSongCode(tam::RankSongCode(query->fields)));
  tam::platform::RankKey key;  // all zero: no seed was tagged with it
  key.Bytes()[0] = 1;
  const auto rebuilt = tam::BuildRankQuery(query->fields, key);
  Require(rebuilt.has_value());
  Require(rebuilt->substr(0, rebuilt->rfind('.')) == query->signed_text);
  if (tam::VerifyRankQuery(*query, key)) Require(*rebuilt == text);
  return 0;
}
