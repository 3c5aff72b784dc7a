#pragma once

#include <string>
#include <string_view>

namespace vtr::auth {

// Passwords are kept only as argon2id hash strings; the typed text never reaches the file.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view hash, std::string_view password);

// Checked in place of an account's hash when no account has the typed name, so that a name
// nobody has costs as long as a wrong password and timing does not tell names apart. Made once
// by hashPassword from random bytes nobody kept; it must keep hashPassword's parameters.
inline constexpr std::string_view kNoAccountHash =
    "$argon2id$v=19$m=65536,t=2,p=1$PFA0pas/"
    "lhW9eAdCh3rfnA$h2BqTNfChTuD2Kdac4xdLxqsDpO92HtluwlW8Fvb48s";

} // namespace vtr::auth
