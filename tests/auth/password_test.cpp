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
