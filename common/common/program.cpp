/*
 * Holds one program's shared state and opens its database in a fixed order. openfromini reads the
 * initialisation file, parses its first line as a location and checks a local file's exact name;
 * opennamed then opens it and verifies its pages. Every start-up failure ends in stopStartup,
 * which shows the message, clears startok and closes all windows, while opendatabase reports
 * failure to its caller instead. closedatabase drops the main record set, the connection and the
 * cached keepssessions answer, so the next connection reads the schema afresh.
 */
#include "common/program.h"

#include "common/command.h"
#include "common/inifile.h"

#include "db/error.h"
#include "db/key.h"
#include "db/location.h"
#include "schema/tables.h"
#include "schema/version.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace vtr::common {

namespace {

std::filesystem::path toPath(const QString& path)
{
    // toStdString gives UTF-8, which std::filesystem::path takes as the narrow path.
    return std::filesystem::path(path.toStdString());
}

void setReason(QString* reason, const QString& text)
{
    // Callers may pass null for any output they do not want.
    if (reason != nullptr)
        *reason = text;
}

// A folder or a looping link under the database's name is there, but is no database file:
// the connection says so rather than calling it missing.
bool namedButNoFile(const QString& path)
{
    const QFileInfo info(path);
    // The name is compared with exact case. exists follows links, so a link whose target does not
    // resolve counts here, as does a folder.
    return info.fileName() == kDatabaseFileName &&
           (info.isDir() || (info.isSymLink() && !info.exists()));
}

// A file's path loses its doubled separators; a server's address keeps its "//".
QString tidied(const QString& line)
{
    // A file path with a doubled backslash before VTR.mdb loses one of the pair, while a server
    // address beginning "//" is returned unchanged.
    return db::Location::parse(line.toStdString()).isServer() ? line
                                                              : collapseDoubledSeparators(line);
}

} // namespace

ProgramIdentity clientIdentity()
{
    // The client has no fixed author, so its changes are recorded under the logged-in user.
    return {QStringLiteral("VTR - Client"), QStringLiteral("VTR Client"),
            QStringLiteral("vtrclient.ini"), true, clientFieldColours()};
}

ProgramIdentity administratorIdentity()
{
    // The administrator records every change under the fixed login "Administrator".
    return {QStringLiteral("VTR - Administrator"), QStringLiteral("VTR Administrator"),
            QStringLiteral("vtradmin.ini"),        false,
            administratorFieldColours(),           QStringLiteral("Administrator")};
}

Program::Program(ProgramIdentity identity, Platform platform)
    : identity_(std::move(identity)), platform_(std::move(platform))
{
    // The initialisation file sits in the install folder under the program's own file name.
    inipath = QDir(platform_.installFolder).filePath(identity_.ininame);
}

QMessageBox::StandardButton Program::message(QWidget* parent, const Message& message) const
{
    return platform_.messages.show(parent, message);
}

std::string Program::databaseKey() const
{
    return db::databaseKey(toPath(platform_.installFolder));
}

bool Program::opendatabase(QString* reason, QString* details)
{
    // Any earlier connection and main record set are released first, so a failed open leaves
    // nothing open.
    closedatabase();
    try {
        // fileNameOnDisk gives nothing for a missing file and the on-disk spelling otherwise, so a
        // file stored as "vtr.mdb" fails this exact comparison.
        if (fileNameOnDisk(dbpath) != kDatabaseFileName) {
            const QString why =
                QStringLiteral("%1 is not a file named exactly %2").arg(dbpath, kDatabaseFileName);
            setReason(reason, why);
            setReason(details, why);
            return false;
        }
        // A missing database key throws here and is caught below like any other open failure.
        dbconn = db::Connection::open(toPath(dbpath), databaseKey());
        return dbconn.isOpen();
    } catch (const std::exception& e) {
        setReason(reason, reasonline(e));
        setReason(details, QString::fromStdString(e.what()));
        return false;
    }
}

void Program::openfromini(QWidget* parent)
{
    closedatabase();
    // This is appended to the initialisation-file error so the user learns that the program stops.
    const QString willClose = QStringLiteral(", the %1 will now close").arg(identity_.title);
    QString line;
    try {
        line = readini(inipath).databasePath;
    } catch (const IniError& e) {
        stopStartup(parent, {identity_.name, MessageIcon::Critical,
                             QString::fromStdString(e.what()) + willClose});
        return;
    }
    db::Location location;
    try {
        location = db::Location::parse(line.toStdString());
    } catch (const db::Error& e) {
        stopForDatabase(parent, e);
        return;
    }
    // Servers skip the file check. A folder or unresolvable link under the exact name is let
    // through, so that opening it reports what is wrong instead of calling the file missing.
    if (!location.isServer() && fileNameOnDisk(line) != kDatabaseFileName &&
        !namedButNoFile(line)) {
        stopStartup(parent, {QStringLiteral("Database is missing"), MessageIcon::Exclamation,
                             QStringLiteral("The system database cannot be found at ") + line +
                                 QStringLiteral(". VTR administrator will now close")});
        return;
    }
    opennamed(location, parent);
}

void Program::opennamed(const db::Location& location, QWidget* parent)
{
    try {
        // The key is the file's alone: a server needs none, and its absence is no fault there.
        const std::string key = location.isServer() ? std::string() : databaseKey();
        dbconn = db::Connection::open(location, key);
        // Damage anywhere in the file is refused here rather than in the middle of a day's work.
        if (!location.isServer())
            dbconn.verifyPages(key);
    } catch (const db::Error& e) {
        // A connection left half open by the throw is closed before the start-up stops.
        dbconn.close();
        stopForDatabase(parent, e);
    }
}

void Program::stopForDatabase(QWidget* parent, const db::Error& e)
{
    // The one-line reason goes into the text, and the engine's full words go into the details
    // below it.
    stopStartup(parent, {identity_.name, MessageIcon::Critical,
                         QStringLiteral("There is a problem with the system database, please "
                                        "check the system database\n") +
                             reasonline(e) + QLatin1Char('.'),
                         QMessageBox::Ok, QString::fromStdString(e.what())});
}

void Program::stopStartup(QWidget* parent, const Message& shown)
{
    // The message is shown first, while `parent` and the other windows still exist.
    message(parent, shown);
    startok = false;
    unloadallforms();
}

void Program::closedatabase() noexcept
{
    // The record set is released before the connection is closed.
    mainrs.reset();
    dbconn.close();
    // Clearing the cache makes keepssessions read the schema again for the next connection.
    keepssessions_.reset();
}

bool Program::keepssessions() const
{
    // The schema is read on the first call after each open, and later calls use the cached answer.
    if (!keepssessions_)
        keepssessions_ = schema::keepsSessions(dbconn);
    return *keepssessions_;
}

std::optional<schema::history::Author> Program::historyauthor() const
{
    if (!keepssessions())
        return std::nullopt;
    // Computed once per run from the history table's definition; with no "workstation" column the
    // size is 0 and the stored workstation name is empty.
    static const qsizetype workstationsize = [] {
        for (const schema::ColumnDef& column : schema::table("history").columns)
            if (column.name == "workstation")
                return column.size;
        return 0;
    }();
    // A fixed author in the identity wins; otherwise the logged-in user's login is used.
    const QString login = identity_.author.isEmpty() ? currentuser : identity_.author;
    // The host name is cut to the column size: with a size of 10, "ACCOUNTS-DESK-4" is stored as
    // "ACCOUNTS-D".
    return schema::history::Author{login.toStdString(),
                                   platform_.computername().left(workstationsize).toStdString()};
}

void Program::writeini(QString& path) const
{
    // The caller's variable is changed too, so it holds exactly the text written.
    path = tidied(path);
    saveini(inipath, {path});
}

void Program::writeini(QString& path, const QString& lastlogin) const
{
    path = tidied(path);
    saveini(inipath, {path, lastlogin});
}

void unloadallforms()
{
    // Closing one window may delete others with it.
    QList<QPointer<QWidget>> windows;
    // QPointer copies turn null when their window is deleted, so the list stays usable while
    // windows close.
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows) {
        // A window deleted while another one closed is null here and is skipped.
        if (window)
            window->close();
    }
}

} // namespace vtr::common
