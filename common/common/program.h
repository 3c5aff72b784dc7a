#pragma once

#include "common/fieldmodes.h"
#include "common/platform.h"

#include "db/connection.h"
#include "db/recordset.h"
#include "schema/history.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace vtr::common {

inline const QString kDatabaseFileName = QStringLiteral("VTR.mdb");

// What differs between the two programs in the code they share.
struct ProgramIdentity
{
    QString title;   // "VTR - Client": window title, and the program the start-up messages name
    QString name;    // "VTR Client": the splash's name line, and the title of untitled messages
    QString ininame; // "vtrclient.ini"
    bool fileDialogOnDesktop = false; // the open-file dialog starts in the desktop folder
    FieldColours colours;
    // The login its changes are recorded under; empty: the logged-in user's.
    QString author = {};
};

ProgramIdentity clientIdentity();
ProgramIdentity administratorIdentity();

// The program-wide state of one program and the routines that open and close its database.
class Program
{
public:
    Program(ProgramIdentity identity, Platform platform);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const ProgramIdentity& identity() const { return identity_; }
    const Platform& platform() const { return platform_; }
    // Shows a message through the program's message-box seam.
    QMessageBox::StandardButton message(QWidget* parent, const Message& message) const;

    db::Connection dbconn;
    std::optional<db::Recordset> mainrs;
    QString dbpath;
    bool startok = true;
    QString inipath; // the initialisation file beside the program
    bool inifound = false;
    QString desktoppath; // client: where the open-file dialog starts
    QString findresult;  // what the find window chose; empty when nothing
    QString currentuser; // client: the login of the logged-in user
    // client: its row in the sessions table, on a file that keeps sessions
    std::optional<std::int64_t> session;

    // Opens `dbpath` as the one connection. False, with a one-line reason and the engine's
    // full words, when the file is not named exactly "VTR.mdb" or cannot be opened; never throws.
    bool opendatabase(QString* reason = nullptr, QString* details = nullptr);
    // Opens the file named on line 1 of the initialisation file. On failure it tells the
    // user, clears startok and closes every window.
    void openfromini(QWidget* parent = nullptr);
    // Releases mainrs and the connection; never fails.
    void closedatabase() noexcept;

    // Collapses doubled separators in a file's `path` (the caller's variable too; a server's
    // address stays as it is) and makes it the file's only line; the second form adds the last
    // login as line 2. Throw IniError.
    void writeini(QString& path) const;
    void writeini(QString& path, const QString& lastlogin) const;

    // The database key setting. Throws db::Error(NoKey) when it is missing.
    std::string databaseKey() const;

    // Whether the open database keeps sessions and history, read once per connection.
    bool keepssessions() const;
    // Who this program's changes are recorded under; nothing when the open file keeps no
    // history (schema version 1).
    std::optional<schema::history::Author> historyauthor() const;

private:
    void stopStartup(QWidget* parent, const Message& message);
    void opennamed(const db::Location& location, QWidget* parent);
    // Ends the start-up with the database's "cannot open" message and the reason.
    void stopForDatabase(QWidget* parent, const db::Error& e);

    ProgramIdentity identity_;
    Platform platform_;
    mutable std::optional<bool> keepssessions_;
};

// Closes every window of the program; with none left the program ends.
void unloadallforms();

} // namespace vtr::common
