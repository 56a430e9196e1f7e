#pragma once
#include <string>
#include <string_view>

#include "platform/rank_crypto.h"

namespace tam {

// The registration of a ranking ID: POST <RANKHOST>/rank/register with the form fields
//
//   id=<ID>&salt=<salt>&key=<public key>
//
// the salt (RankSaltOf the server's name and the ID) and the Ed25519 public key in URL-safe
// base64 without padding. Nothing in it is secret: the ranking server takes it over plain HTTP
// from anywhere, each ID once (the first key to claim an ID keeps it), and answers 201
// registered, 400 malformed, 409 ID taken, 421 a salt made for another server name (the game
// was told another name for the server than the server answers to), 429 too many attempts or
// 503 database down. Tools may still post id=<ID>&password=<password> over HTTPS or on the
// server's own machine: the server then derives the keys itself and forgets the password.
inline constexpr std::string_view kRankRegisterPath = "/rank/register";

// The form body that registers `id` with `salt` and `public_key`.
std::string RankRegistrationForm(std::string_view id, const platform::RankSalt& salt,
                                 const platform::RankPublicKey& public_key);

}  // namespace tam
