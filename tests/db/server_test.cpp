// What only the server engine does: its address, its own failures and its dropped connections.

#include "db/recordset.h"
#include "enginedatabase.h"
#include "support/command.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

using namespace vtr;
using db::ErrorKind;

namespace {

db::Error errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return db::Error(ErrorKind::Other, "");
}

db::Error openError(const std::string& line)
{
    return errorOf([&] { db::Connection::open(db::Location::parse(line), ""); });
}

// Cuts the connection's session from the server's side, as a restart or a network fault does.
void cut(const db::Connection& connection)
{
    const auto pid = connection.scalar("SELECT pg_backend_pid()").toText();
    test::pgServer().psql("postgres", "SELECT pg_terminate_backend(" + pid + ")");
}

} // namespace

TEST(Location, TellsFilesFromServersAndNamesThemWithoutSecrets)
{
    struct Case
    {
        const char* line;
        bool server;
        const char* described;
    };
    const Case cases[] = {
        {"/srv/desk/VTR.mdb", false, "/srv/desk/VTR.mdb"},
        {"postgresql://db.example:5433/desk?sslmode=verify-full&sslrootcert=/etc/ca.pem", true,
         "database desk on server db.example"},
        {"postgres://clerk@db.example/pic%20desk", true, "database pic desk on server db.example"},
        {"postgresql://[::1]:5432/desk", true, "database desk on server [::1]"},
        {"postgresql:///desk?host=%2Fvar%2Frun%2Fpostgresql", true,
         "database desk on server /var/run/postgresql"},
    };
    for (const Case& c : cases) {
        const db::Location location = db::Location::parse(c.line);
        EXPECT_EQ(location.isServer(), c.server) << c.line;
        EXPECT_EQ(location.describe(), c.described) << c.line;
    }
    for (const char* secret : {"postgresql://clerk:hunter2@db.example/desk",
                               "postgresql://db.example/desk?user=clerk&password=hunter2"}) {
        try {
            db::Location::parse(secret);
            ADD_FAILURE() << secret << " was taken";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::CannotOpen);
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
}

TEST(Server, RefusesAnEmptyDatabaseAndNamesTheServersReason)
{
    const std::string empty = test::pgServer().createDatabase("empty");
    EXPECT_EQ(openError(empty).kind(), ErrorKind::NotVantrel);

    const db::Location location = db::Location::parse(empty);
    const std::string missing = location.uri();
    const auto slash = missing.find("///") + 3;
    const std::string nowhere =
        missing.substr(0, slash) + "nosuchdb" + missing.substr(missing.find('?'));
    const db::Error e = openError(nowhere);
    EXPECT_EQ(e.kind(), ErrorKind::CannotOpen);
    EXPECT_NE(e.reason().find("database nosuchdb on server " + test::pgServer().folder().string()),
              std::string::npos)
        << e.reason();
    EXPECT_NE(e.detail().find("does not exist"), std::string::npos) << e.detail();
}

TEST(Server, PlaceholdersInLiteralsNamesAndCommentsStayText)
{
    const test::EngineDatabase database(db::Engine::Server);
    const db::Connection connection = database.open();
    db::Statement statement =
        connection.prepare("SELECT '?', 'it''s :x', ? AS \"a?\", -- what? :y\n"
                           "CAST(:z AS integer)::text /* ? */, :z");
    EXPECT_EQ(statement.parameterCount(), 2); // the ? and :z, named twice
    statement.bind(1, "one");
    statement.bind(":z", 7);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.row(), (db::Row{"?", "it's :x", "one", "7", 7}));
    EXPECT_EQ(statement.columnName(2), "a?");
}

TEST(Server, ALostConnectionSaysSoAndTheNextOperationReconnects)
{
    const test::EngineDatabase database(db::Engine::Server);
    db::Connection connection = database.open();
    db::Statement count = connection.prepare("SELECT count(*) FROM people WHERE status = ?");
    for (int run = 0; run < 2; ++run) { // a second run leaves it prepared on the server
        count.bind(1, 0);
        ASSERT_TRUE(count.step());
        count.reset();
    }

    cut(connection);
    const db::Error lost = errorOf([&] { connection.execute("UPDATE people SET status = 1"); });
    EXPECT_EQ(lost.kind(), ErrorKind::Lost);
    EXPECT_EQ(lost.reason(),
              "The connection to the database server was lost; the change was not saved.");
    // A statement prepared before is prepared again on the new session.
    count.bind(1, 0);
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.column(0), db::Value(0));
    count.reset();

    // A transaction cut halfway is gone: nothing of it is kept and nothing runs in its place.
    {
        db::Transaction transaction(connection);
        connection.execute("INSERT INTO people (login) VALUES ('half')");
        cut(connection);
        const auto insert = [&](const char* login) {
            return errorOf(
                [&] { connection.execute("INSERT INTO people (login) VALUES (?)", {login}); });
        };
        EXPECT_EQ(insert("cut").kind(), ErrorKind::Lost);
        EXPECT_TRUE(connection.inTransaction());
        EXPECT_EQ(insert("after").kind(), ErrorKind::Lost);
        EXPECT_NO_THROW(transaction.rollback());
    }
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM people"), db::Value(0));
}

TEST(Server, AReusedStatementIsPreparedOnceAndForgottenAfterIt)
{
    const test::EngineDatabase database(db::Engine::Server);
    db::Connection connection = database.open();
    const auto prepared = [&] {
        return connection.scalar("SELECT count(*) FROM pg_prepared_statements").toInt();
    };
    {
        db::Statement insert = connection.prepare("INSERT INTO people (login) VALUES (?)");
        for (int i = 0; i < 5; ++i) {
            insert.bind(1, "p" + std::to_string(i));
            insert.step();
            insert.reset();
        }
        EXPECT_EQ(prepared(), 1);
    }
    for (int i = 0; i < 100; ++i) {
        db::Statement twice = connection.prepare("SELECT count(*) FROM people WHERE login = ?");
        for (int run = 0; run < 2; ++run) {
            twice.bind(1, "p1");
            twice.step();
            twice.reset();
        }
    }
    // Forgotten in batches: a session that runs all day holds no more than one batch.
    EXPECT_LT(prepared(), 33);
}

namespace {

struct Certificate
{
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A self-signed certificate that names 127.0.0.1 alone.
Certificate selfSigned(const std::filesystem::path& folder, const std::string& name)
{
    const Certificate made{folder / (name + ".crt"), folder / (name + ".key")};
    const test::CommandRun run = test::runCommand(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
        "subjectAltName=IP:127.0.0.1 -keyout '" +
        made.key.string() + "' -out '" + made.certificate.string() + "'");
    if (run.status != 0)
        throw std::runtime_error("openssl failed: " + run.output);
    return made;
}

} // namespace

TEST(ServerTls, VerifiesTheServersCertificateAndItsName)
{
    const test::TempDir dir;
    const Certificate server = selfSigned(dir.path(), "server");
    const Certificate stranger = selfSigned(dir.path(), "stranger");
    const test::PgServer tls({server.certificate, server.key});
    const std::string database = test::PgServer::databaseName(tls.createDatabase("tls"));
    // hostaddr keeps name resolution out of it: the name checked is the one in the address.
    const auto address = [&](const std::string& host, const std::filesystem::path& root) {
        return db::Location::parse("postgresql://" + host + ":" + std::to_string(tls.port()) + "/" +
                                   database +
                                   "?hostaddr=127.0.0.1&user=postgres&sslmode=verify-full&"
                                   "sslrootcert=" +
                                   root.string());
    };

    const db::Connection connection =
        db::Connection::create(address("127.0.0.1", server.certificate), "");
    EXPECT_EQ(connection.scalar("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"),
              db::Value(1));

    struct Case
    {
        const char* name;
        db::Location location;
        const char* reason;
    };
    const Case refused[] = {
        {"another root certificate", address("127.0.0.1", stranger.certificate),
         "certificate verify failed"},
        {"another name", address("localhost", server.certificate),
         "does not match host name \"localhost\""},
    };
    for (const Case& c : refused) {
        const db::Error e = errorOf([&] { db::Connection::create(c.location, ""); });
        EXPECT_EQ(e.kind(), ErrorKind::CannotOpen) << c.name;
        EXPECT_NE(e.detail().find(c.reason), std::string::npos) << c.name << ": " << e.detail();
    }
}
