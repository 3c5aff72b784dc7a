#pragma once

#include "common/program.h"

#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QStringList>

#include <optional>

namespace vtr::test {

// One client installation with the scripted desktop: its folder holds the key setting and an
// initialisation file naming the database, which is a file in that folder or, when the tests run
// on the server engine, a database of the test server; the program's connection is open.
class ClientDesk
{
public:
    // On the `given` database, else on a new one of the engine the tests run on.
    explicit ClientDesk(const std::optional<db::Location>& given = {});

    struct Account
    {
        int status;
        QString workstation;
        std::string hash;
    };

    // Adds an account as the administrator would, the password stored as its hash.
    void addUser(const QString& login, const QString& password, int status = 0,
                 const QString& workstation = {}) const;
    // The account as another station reads it now; nothing when it does not exist.
    std::optional<Account> account(const QString& login) const;
    // Changes the database as another station would.
    void execute(const std::string& sql, const db::Params& params = {}) const;

    // Line 1 of the initialisation file: the file's path or the server database's URI.
    QString database() const;
    bool onServer() const { return location.isServer(); }
    // A connection of another station.
    db::Connection connect() const;
    QStringList iniLines() const;
    void writeIni(const QStringList& lines) const;
    QStringList messages() const;

    TempDir dir;
    const db::Location location;
    ScriptedPlatform desk;
    common::Program program;
};

} // namespace vtr::test
