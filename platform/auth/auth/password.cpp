/*
 * Turns passwords into self-describing argon2id strings with libsodium and checks typed passwords
 * against such strings. Both calls first make sure the library is initialised for the process.
 */
#include "auth/password.h"

#include <sodium.h>

#include <stdexcept>

namespace vtr::auth {

namespace {

void initialise()
{
    // The static runs sodium_init only once. A failure is remembered, so every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The password library could not be initialised");
}

} // namespace

std::string hashPassword(std::string_view password)
{
    initialise();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Not enough memory to protect the password");
    return hash;
}

bool verifyPassword(std::string_view hash, std::string_view password)
{
    initialise();
    // The copy adds the terminating zero that the C verification call reads up to.
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

} // namespace vtr::auth
