#pragma once

#include <filesystem>
#include <string>

namespace vtr::test {

// A throwaway PostgreSQL server: initdb into a temporary folder, listening on a socket in that
// folder (and, with TLS, on 127.0.0.1), stopped and removed on destruction. When the tests run as
// root the server runs as the postgres user, since it refuses root. No system service is started or
// changed.
class PgServer
{
public:
    // The certificate the server presents and its private key; the server takes copies.
    struct Tls
    {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };

    // Starts a server of its own. Throws std::runtime_error with the tools' own output when the
    // server cannot start.
    PgServer();
    // Starts one that also listens on 127.0.0.1 at a free port(), with TLS.
    explicit PgServer(const Tls& tls);
    // Uses the server already running in `folder`, which someone else stops.
    explicit PgServer(std::filesystem::path folder);
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;
    ~PgServer();

    // A new empty database named `name` and a suffix that no other test program on the same
    // server uses; returns its connection URI.
    std::string createDatabase(const std::string& name) const;
    // The database a URI of this server names, as psql wants it.
    static std::string databaseName(const std::string& uri);
    std::string uri(const std::string& database) const;
    // Runs SQL through psql as the superuser; returns its unaligned rows. Throws on any error.
    std::string psql(const std::string& database, const std::string& sql) const;
    // A fast restart: every connection is cut, as when a server restarts under the desk.
    void restart() const;
    const std::filesystem::path& folder() const { return folder_; }
    int port() const { return port_; }
    // Leaves the server running past this object and its program, for a later stop().
    void keepRunning();
    // Stops the server and removes its folder.
    void stop();

private:
    void start(const Tls* tls);
    std::string serverCommand(const std::string& command) const;

    std::filesystem::path folder_;
    int port_;
    bool owned_ = true;
};

// The test program's server: the one the test run started (VTR_TEST_SERVER names a file that holds
// its folder), or else one of its own, started on first use and removed at exit.
PgServer& pgServer();

// Stops and removes what servers of test programs that died left behind.
void sweepDeadServers();

} // namespace vtr::test
