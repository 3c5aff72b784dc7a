/*
 * Builds one client installation for a test in a temporary folder and keeps its database reachable
 * from outside the program. The constructor writes the key file and the initialisation file, then
 * opens the program's connection from that file. The other helpers reach the same database through
 * connections of their own, so they act as another station. addUser stores a hash rather than the
 * password text, and account reads the hash back so a test can check it.
 */
#include "clientdesk.h"

#include "common/inifile.h"

#include "auth/password.h"

#include <QFile>

#include <fstream>
#include <map>

namespace vtr::test {

namespace {

// Hashing is slow on purpose; the tests reuse one hash per password.
const std::string& hashOf(const QString& password)
{
    // Kept for the whole test run and keyed by the typed text. Two accounts given the same
    // password share one hash, which still verifies for both, even though every fresh hash is
    // salted.
    static std::map<QString, std::string> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.emplace(password, auth::hashPassword(password.toUtf8().toStdString())).first;
    return it->second;
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

ClientDesk::ClientDesk(const std::optional<db::Location>& given)
    : location(given ? *given : createDeskDatabase(dir.path(), deskEngine())),
      desk(QString::fromStdString(dir.path().string())),
      program(common::clientIdentity(), desk.platform())
{
    // Cleared so that this process gets its database key only from the key file written next.
    qunsetenv("VTR_DB_KEY");
    std::ofstream(dir.path() / "vtrdb.key") << kTestKey << "\n";
    // The initialisation file must name the database before openfromini reads it. Its only line is
    // the file path or the server URI from database().
    writeIni({database()});
    program.openfromini();
}

void ClientDesk::addUser(const QString& login, const QString& password, int status,
                         const QString& workstation) const
{
    // Values follow the table's column order: fixed first and last names, then login, hash, status
    // and workstation. Text goes in as UTF-8.
    execute("INSERT INTO userinfo VALUES ('First', 'Last', ?, ?, ?, ?)",
            {utf8(login), hashOf(password), status, utf8(workstation)});
}

std::optional<ClientDesk::Account> ClientDesk::account(const QString& login) const
{
    const auto rows = connect().query(
        "SELECT status, workstation, password FROM userinfo WHERE login = ?", {utf8(login)});
    if (rows.empty())
        return std::nullopt;
    // Only the first row is read. The hash is returned as stored, so a test can pass it to
    // verifyPassword.
    return Account{static_cast<int>(rows[0][0].toInt()),
                   QString::fromStdString(rows[0][1].toText()), rows[0][2].toText()};
}

void ClientDesk::execute(const std::string& sql, const db::Params& params) const
{
    connect().execute(sql, params);
}

QString ClientDesk::database() const
{
    return QString::fromStdString(location.isServer() ? location.uri() : location.file().string());
}

db::Connection ClientDesk::connect() const
{
    // Each call opens a new connection, so two calls behave as two separate stations.
    return db::Connection::open(location, kTestKey);
}

QStringList ClientDesk::iniLines() const
{
    QFile file(program.inipath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Split on CRLF only, so a file written with bare newlines comes back as a single line. A
    // missing or unreadable file gives an empty list.
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
}

void ClientDesk::writeIni(const QStringList& lines) const
{
    common::saveini(program.inipath, lines);
}

QStringList ClientDesk::messages() const
{
    QStringList out;
    for (const common::Message& message : desk.messages.shown())
        out.append(describe(message));
    return out;
}

} // namespace vtr::test
