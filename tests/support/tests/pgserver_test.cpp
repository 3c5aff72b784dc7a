#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <filesystem>

using vtr::test::PgServer;

// The throwaway server answers on its socket, takes new databases, survives a restart and leaves
// nothing behind.
TEST(PgServer, ServesDatabasesAndLeavesNothingBehind)
{
    std::filesystem::path folder;
    {
        const PgServer server;
        folder = server.folder();
        const std::string first = PgServer::databaseName(server.createDatabase("first"));
        const std::string second = PgServer::databaseName(server.createDatabase("first"));
        EXPECT_NE(first, second);
        server.psql(first, "CREATE TABLE t (a integer); INSERT INTO t VALUES (7)");
        server.restart();
        EXPECT_EQ(server.psql(first, "SELECT a FROM t"), "7\n");
        EXPECT_THROW(server.psql(second, "SELECT a FROM t"), std::runtime_error);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}
