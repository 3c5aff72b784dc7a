/*
 * Counts pages whose HMAC seal fails in a file laid out as SQLCipher 3 keys it, reading one page
 * at a time. The first 16 bytes of page 1 are the salt. PBKDF2-HMAC-SHA1 over the passphrase
 * yields the cipher key, and two further rounds over the masked salt turn it into the HMAC key,
 * derived once per file. Each page's HMAC-SHA1 covers its cipher text, its IV and its page number,
 * and is compared with the 20 bytes stored after the IV.
 */
#include "db/pagecheck.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace vtr::db {

namespace {

// SQLCipher 3's page layout and key derivation, as every connection here keys its file.
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kKdfIterations = 64000;
constexpr int kHmacKdfIterations = 2;
constexpr unsigned char kHmacSaltMask = 0x3a;
constexpr int kIvSize = 16;
constexpr int kHmacSize = 20;
constexpr int kReserve = 48; // IV and HMAC, rounded up to whole cipher blocks

using Key = std::array<unsigned char, kKeySize>;
using Bytes = std::vector<unsigned char>;

Key derive(const unsigned char* secret, int size, const unsigned char* salt, int iterations)
{
    Key out{};
    PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(secret), size, salt, kSaltSize, iterations,
                           kKeySize, out.data());
    return out;
}

Key hmacKey(const std::string& passphrase, const Bytes& salt)
{
    const Key cipherKey = derive(reinterpret_cast<const unsigned char*>(passphrase.data()),
                                 static_cast<int>(passphrase.size()), salt.data(), kKdfIterations);
    std::array<unsigned char, kSaltSize> masked{};
    // The salt is the first kSaltSize bytes of the page passed in, which is page 1.
    std::transform(salt.begin(), salt.begin() + kSaltSize, masked.begin(),
                   [](unsigned char c) { return static_cast<unsigned char>(c ^ kHmacSaltMask); });
    return derive(cipherKey.data(), kKeySize, masked.data(), kHmacKdfIterations);
}

// A page is sound when the seal over its cipher text, IV and number matches the one stored.
bool sealHolds(const Key& key, const unsigned char* page, int pageSize, std::uint32_t number)
{
    // Page 1 begins with the plain salt, which lies outside the seal.
    const int start = number == 1 ? kSaltSize : 0;
    // With a 1024-byte page, page 1 seals 1024 - 48 + 16 - 16 = 976 bytes and every later page
    // seals 992.
    const int sealed = pageSize - kReserve + kIvSize - start;
    Bytes input(page + start, page + start + sealed);
    // The page number is appended in little-endian byte order.
    for (int shift = 0; shift < 32; shift += 8) // the number as the engine appends it
        input.push_back(static_cast<unsigned char>(number >> shift));
    std::array<unsigned char, EVP_MAX_MD_SIZE> seal{};
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), kKeySize, input.data(), input.size(), seal.data(), &length);
    // The stored seal starts right after the IV: byte 992 of a 1024-byte page.
    return std::equal(seal.begin(), seal.begin() + kHmacSize, page + pageSize - kReserve + kIvSize);
}

} // namespace

PageCount countDamagedPages(const std::filesystem::path& file, const std::string& passphrase,
                            int pageSize)
{
    // A file that cannot be opened fails the first read, so the result is 0 damaged of 0 pages.
    std::ifstream in(file, std::ios::binary);
    Bytes page(static_cast<std::size_t>(pageSize));
    PageCount count;
    std::optional<Key> key;
    // A short final read still enters the loop through gcount. That partial page counts as damaged
    // and ends the count.
    while (in.read(reinterpret_cast<char*>(page.data()), pageSize) || in.gcount() > 0) {
        ++count.total;
        if (in.gcount() < pageSize) { // a page cut short
            ++count.damaged;
            break;
        }
        // The key comes from the first full page, which is page 1.
        if (!key)
            key = hmacKey(passphrase, page);
        // count.total has just been incremented, so it is this page's 1-based number.
        if (!sealHolds(*key, page.data(), pageSize, static_cast<std::uint32_t>(count.total)))
            ++count.damaged;
    }
    return count;
}

} // namespace vtr::db
