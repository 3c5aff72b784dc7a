#include "auth/password.h"

#include <gtest/gtest.h>

using vtr::auth::hashPassword;
using vtr::auth::verifyPassword;

TEST(Password, HashIsArgon2idSaltedAndVerifiesOnlyTheExactText)
{
    const std::string hash = hashPassword("Secret 15 chars");
    EXPECT_TRUE(hash.starts_with("$argon2id$"));
    EXPECT_LE(hash.size(), 128u); // fits the password columns
    EXPECT_EQ(hash.find("Secret"), std::string::npos);
    EXPECT_NE(hashPassword("Secret 15 chars"), hash); // salted

    EXPECT_TRUE(verifyPassword(hash, "Secret 15 chars"));
    for (const char* wrong : {"secret 15 chars", "Secret 15 chars ", "Secret", ""})
        EXPECT_FALSE(verifyPassword(hash, wrong)) << wrong;
    EXPECT_FALSE(verifyPassword("not a hash", "Secret 15 chars"));
}

TEST(Password, BlanksOnlyIsAPasswordLikeAnyOther)
{
    const std::string hash = hashPassword("   ");
    EXPECT_TRUE(verifyPassword(hash, "   "));
    EXPECT_FALSE(verifyPassword(hash, "  "));
}

// The stand-in for a missing account must cost what a real check costs: the same algorithm,
// memory and passes as a hash made today, and a valid hash no typed text matches.
TEST(Password, NoAccountHashHasTheParametersOfARealHash)
{
    const auto parameters = [](std::string_view hash) {
        return hash.substr(0, hash.find('$', hash.find("p=")));
    };
    EXPECT_EQ(parameters(vtr::auth::kNoAccountHash), parameters(hashPassword("any")));
    for (const char* typed : {"", "Secret", "Administrator"})
        EXPECT_FALSE(verifyPassword(vtr::auth::kNoAccountHash, typed)) << typed;
}
