#pragma once

#include "common/program.h"

#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QStringList>

#include <optional>

namespace vtr::test {

// One client installation with the scripted desktop: its folder holds the key setting, the
// database file and an initialisation file naming it; the program's connection is open.
class ClientDesk
{
public:
    ClientDesk();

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

    QString databaseFile() const;
    QStringList iniLines() const;
    void writeIni(const QStringList& lines) const;
    QStringList messages() const;

    TempDir dir;
    ScriptedPlatform desk;
    common::Program program;
};

} // namespace vtr::test
