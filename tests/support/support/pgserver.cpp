/*
 * Starts, attaches to, restarts and cleans up throwaway PostgreSQL servers. start() makes a
 * mkdtemp folder, writes the owner's pid, optionally copies TLS files, hands the folder to
 * postgres when root, then runs initdb and pg_ctl through serverCommand. serverCommand wraps a
 * command in runuser when root, and checked() throws on non-zero exit. Each folder's owner.pid
 * drives sweepDeadServers: a live pid, 0 for a kept server, or nothing while the server is being
 * made. pgServer() reuses the server named by VTR_TEST_SERVER or else sweeps and starts its own.
 */
#include "support/pgserver.h"

#include "support/command.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <stdexcept>
#include <unistd.h>

namespace vtr::test {

namespace {

namespace fs = std::filesystem;

// The socket lives in the server's own folder, so no port is shared.
constexpr int kSocketPort = 5432;
constexpr std::string_view kFolderPrefix = "vtrpg-";
constexpr std::string_view kServerUser = "postgres";

// Single-quotes text for sh, writing each quote as '\'' (close, escaped quote, reopen); O'Brien
// becomes 'O'\''Brien'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

fs::path findServerBinaries()
{
    if (const char* configured = std::getenv("VTR_PG_BINDIR"))
        return configured;
    // newest holds a bin folder, so its parent is compared with each version folder as a path; the
    // pick is the version folder that sorts last among those with an initdb.
    fs::path newest;
    if (fs::exists("/usr/lib/postgresql"))
        for (const fs::directory_entry& version : fs::directory_iterator("/usr/lib/postgresql"))
            if (fs::exists(version.path() / "bin" / "initdb") &&
                version.path() > newest.parent_path())
                newest = version.path() / "bin";
    if (newest.empty())
        throw std::runtime_error("No PostgreSQL server is installed (no "
                                 "/usr/lib/postgresql/*/bin/initdb); run scripts/setup.");
    return newest;
}

const fs::path& serverBinaries()
{
    // Searched once per program; if the search throws, the static stays uninitialised and the next
    // call searches again.
    static const fs::path found = findServerBinaries();
    return found;
}

// A port nothing on 127.0.0.1 listens on now; the server takes it moments later.
int freePort()
{
    // The port is left zero, so bind lets the kernel pick a free one and getsockname reads it
    // back.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool found = socket >= 0 &&
                       bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (socket >= 0)
        close(socket);
    if (!found)
        throw std::runtime_error("Cannot find a free port on 127.0.0.1 for the test server.");
    return ntohs(address.sin_port);
}

bool asRoot()
{
    return geteuid() == 0;
}

// Hands the folder to the server's user, who must own its data folder.
void giveToServerUser(const fs::path& folder)
{
    const passwd* user = getpwnam(std::string(kServerUser).c_str());
    if (user == nullptr)
        throw std::runtime_error("There is no user postgres to run the test server as.");
    // The recursive iterator does not visit the folder itself, so the folder is given away
    // separately afterwards.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (chown(entry.path().c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("Cannot give " + entry.path().string() + " to postgres.");
    if (chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("Cannot give " + folder.string() + " to postgres.");
}

std::string checked(const std::string& command)
{
    const CommandRun run = runCommand(command);
    if (run.status != 0)
        throw std::runtime_error("Test server: `" + command + "` failed:\n" + run.output);
    return run.output;
}

fs::path ownerFile(const fs::path& folder)
{
    return folder / "owner.pid";
}

void stopAndRemove(const fs::path& folder)
{
    // The first line of postmaster.pid is the running server's pid; no readable pid means no
    // signal is sent.
    const fs::path pidFile = folder / "data" / "postmaster.pid";
    std::ifstream pidText(pidFile);
    long pid = 0;
    if (pidText >> pid && pid > 0)
        kill(static_cast<pid_t>(pid), SIGQUIT); // immediate shutdown: nothing here is kept
    // Waits up to 100 × 50 ms = 5 s for the server to drop its pid file, then removes the folder
    // regardless, ignoring errors.
    for (int i = 0; i < 100 && fs::exists(pidFile); ++i)
        usleep(50'000);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

bool olderThan(const fs::path& folder, std::chrono::minutes age)
{
    std::error_code error;
    const fs::file_time_type made = fs::last_write_time(folder, error);
    // A folder whose time cannot be read is never taken as old.
    return !error && fs::file_time_type::clock::now() - made > age;
}

// Whether the program that started a server has gone without stopping it. A folder without its
// owner's number is one being made; a test run's own server (owner 0) is stopped by the run, and
// only a run that was cut off leaves one for hours.
bool abandoned(const fs::path& folder)
{
    std::ifstream owner(ownerFile(folder));
    long pid = 0;
    if (!(owner >> pid))
        return olderThan(folder, std::chrono::minutes(10));
    if (pid == 0)
        return olderThan(folder, std::chrono::hours(3));
    // Signal 0 only probes; just ESRCH counts as gone, so a live process of another user (EPERM)
    // keeps its folder.
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

// With listen_addresses empty the server listens only on the socket in its own folder, so the
// fixed port cannot clash.
PgServer::PgServer() : port_(kSocketPort)
{
    start(nullptr);
}

// TLS needs a real TCP listener, hence a free loopback port.
PgServer::PgServer(const Tls& tls) : port_(freePort())
{
    start(&tls);
}

void PgServer::start(const Tls* tls)
{
    std::string pattern =
        (fs::temp_directory_path() / (std::string(kFolderPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable string.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Cannot make a folder for the test server.");
    folder_ = pattern;
    // Written straight after the folder exists, so a sweep from another program sees this owner as
    // alive, not as a folder being made.
    std::ofstream(ownerFile(folder_)) << getpid() << '\n';
    // Others get search permission only: they can reach the socket inside by name but cannot list
    // the folder.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    try {
        std::string options = "-k " + folder_.string() + " -p " + std::to_string(port_) +
                              " -c listen_addresses=" + (tls ? "127.0.0.1" : "''");
        if (tls) {
            // The server refuses a key that others can read; it becomes the server user's below.
            fs::copy_file(tls->certificate, folder_ / "server.crt");
            fs::copy_file(tls->key, folder_ / "server.key");
            fs::permissions(folder_ / "server.key", fs::perms::owner_read | fs::perms::owner_write);
            options += " -c ssl=on -c ssl_cert_file=" + (folder_ / "server.crt").string() +
                       " -c ssl_key_file=" + (folder_ / "server.key").string();
        }
        // The chown comes after the copies, so the 0600 key ends up owned by the postgres user who
        // must read it.
        if (asRoot())
            giveToServerUser(folder_);
        const fs::path& bin = serverBinaries();
        // Trust authentication lets psql and the code under test connect as postgres without a
        // password.
        serverCommand(
            quoted((bin / "initdb").string()) + " -D " + quoted((folder_ / "data").string()) +
            " -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync --no-instructions");
        // fsync off: the tests cut clients and restart the server cleanly, never the machine.
        const std::string all = options + " -c fsync=off -c full_page_writes=off";
        // -w -t 60 makes pg_ctl wait up to 60 s until the server accepts connections; -o hands all
        // options over as one quoted argument.
        serverCommand(quoted((bin / "pg_ctl").string()) + " -D " +
                      quoted((folder_ / "data").string()) + " -l " +
                      quoted((folder_ / "server.log").string()) + " -w -t 60 -o " + quoted(all) +
                      " start");
    } catch (...) {
        // Any failure stops whatever started and removes the folder before rethrowing, so no
        // half-made server outlives the throw.
        stopAndRemove(folder_);
        throw;
    }
}

// owned_ false: the destructor leaves this server running.
PgServer::PgServer(std::filesystem::path folder)
    : folder_(std::move(folder)), port_(kSocketPort), owned_(false)
{
}

PgServer::~PgServer()
{
    if (owned_)
        stop();
}

void PgServer::keepRunning()
{
    owned_ = false;
    // Owner 0 makes a sweep wait three hours instead of checking a pid.
    std::ofstream(ownerFile(folder_)) << 0 << '\n';
}

void PgServer::stop()
{
    stopAndRemove(folder_);
}

std::string PgServer::serverCommand(const std::string& command) const
{
    // The command already quotes its own paths; quoting it again makes it a single argument to sh
    // -c.
    return checked(asRoot()
                       ? "runuser -u " + std::string(kServerUser) + " -- sh -c " + quoted(command)
                       : command);
}

std::string PgServer::uri(const std::string& database) const
{
    return "postgresql:///" + database + "?host=" + folder_.string() +
           "&port=" + std::to_string(port_) + "&user=postgres";
}

std::string PgServer::psql(const std::string& database, const std::string& sql) const
{
    // -X skips psqlrc, -At gives unaligned rows without headers, and ON_ERROR_STOP turns an SQL
    // error into a non-zero exit, which checked() throws on.
    return checked(quoted((serverBinaries() / "psql").string()) +
                   " -X -q -At -v ON_ERROR_STOP=1 -h " + quoted(folder_.string()) + " -p " +
                   std::to_string(port_) + " -U postgres -d " + quoted(database) + " -c " +
                   quoted(sql));
}

std::string PgServer::createDatabase(const std::string& name) const
{
    // One counter for the whole program, so pid plus count is unique among programs sharing a
    // server: "orders" from pid 4242 first gives orders_4242_1.
    static int made = 0;
    const std::string unique = name + "_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    // template0 gives an empty database whose UTF8 encoding does not depend on template1.
    psql("postgres", "CREATE DATABASE \"" + unique + "\" TEMPLATE template0 ENCODING 'UTF8'");
    return uri(unique);
}

std::string PgServer::databaseName(const std::string& uri)
{
    // From the URI above this yields "d", the text between ":///" and '?'.
    const std::size_t start = uri.find(":///") + 4;
    return uri.substr(start, uri.find('?') - start);
}

void PgServer::restart() const
{
    // -m fast ends every session instead of waiting for clients to disconnect.
    serverCommand(quoted((serverBinaries() / "pg_ctl").string()) + " -D " +
                  quoted((folder_ / "data").string()) + " -l " +
                  quoted((folder_ / "server.log").string()) + " -w -t 60 -m fast restart");
}

PgServer& pgServer()
{
    // Built on first call; the unique_ptr is destroyed at exit, which stops a server this program
    // owns.
    static const std::unique_ptr<PgServer> server = []() -> std::unique_ptr<PgServer> {
        std::string running;
        // Only the first line of the named file is read; a folder that no longer exists falls back
        // to a fresh server.
        if (const char* file = std::getenv("VTR_TEST_SERVER"))
            std::getline(std::ifstream(file), running);
        if (!running.empty() && fs::exists(running))
            return std::make_unique<PgServer>(running);
        // Sweeping happens only before starting a server of its own.
        sweepDeadServers();
        return std::make_unique<PgServer>();
    }();
    return *server;
}

void sweepDeadServers()
{
    std::error_code error;
    // The error_code form ends the loop quietly when the temp folder cannot be read.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::temp_directory_path(), error)) {
        // rfind at position 0 is a starts-with test on the folder name.
        if (entry.path().filename().string().rfind(kFolderPrefix, 0) != 0)
            continue;
        if (abandoned(entry.path()))
            stopAndRemove(entry.path());
    }
}

} // namespace vtr::test
