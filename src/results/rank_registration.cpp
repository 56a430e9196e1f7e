#include "results/rank_registration.h"

namespace tam {

std::string RankRegistrationForm(std::string_view id, const platform::RankSalt& salt,
                                 const platform::RankPublicKey& public_key) {
  // An ID is letters and digits and base64url needs no escape: the form needs no encoding.
  return "id=" + std::string(id) + "&salt=" + platform::Base64UrlEncode(salt) +
         "&key=" + platform::Base64UrlEncode(public_key);
}

}  // namespace tam
