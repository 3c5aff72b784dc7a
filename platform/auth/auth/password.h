#pragma once

#include <string>
#include <string_view>

namespace vtr::auth {

// Passwords are kept only as argon2id hash strings; the typed text never reaches the file.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view hash, std::string_view password);

} // namespace vtr::auth
