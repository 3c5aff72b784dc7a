/*
 * offerupgrade asks about, and runs, an upgrade of a database whose schema version is below the
 * program's. Newer or equal files return before any question. The question names the backup file
 * by the name upgradeBackupOf gives. After a Yes, upgradeDatabase runs under a wait cursor, and
 * the result or the failure's reason is reported.
 */
#include "admin/upgradeoffer.h"

#include "common/command.h"
#include "common/program.h"
#include "common/waitcursor.h"

#include "db/error.h"
#include "schema/upgrade.h"
#include "schema/version.h"
#include "values/text.h"

namespace vtr::admin {

using common::MessageIcon;

namespace {

const QString kTitle = QStringLiteral("Upgrade Database");

bool upgradewanted(common::Program& program)
{
    const QString backup =
        values::pathtext(schema::upgradeBackupOf(program.dbconn.path()).filename());
    return program.message(
               nullptr,
               {kTitle, MessageIcon::Question,
                QStringLiteral("This database was made by an earlier version of VTR. Upgrading "
                               "it adds %1; nothing it holds now changes. A checked copy of the "
                               "file as it is now is kept beside it as %2.\n\nUpgrade the "
                               "database now?")
                    .arg(QString::fromUtf8(schema::kVersionTwoChanges), backup),
                QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}

} // namespace

void offerupgrade(common::Program& program)
{
    // The version test comes first, so a current file never shows the question.
    if (program.dbconn.schemaVersion() >= db::Connection::kSchemaVersion || !upgradewanted(program))
        return;
    try {
        std::optional<std::filesystem::path> backup;
        {
            const common::WaitCursor wait;
            backup = schema::upgradeDatabase(program.dbconn, program.databaseKey());
        }
        // With no backup path returned, the message names the database file itself.
        program.message(nullptr,
                        {kTitle, MessageIcon::Information,
                         QStringLiteral("The database has been upgraded. The file as it was is "
                                        "kept as %1.")
                             .arg(values::pathtext(backup.value_or(program.dbconn.path())))});
    } catch (const std::exception& e) {
        // The first line gives reasonline's summary, and the exception's own text goes in as the
        // detail.
        program.message(nullptr, {kTitle, MessageIcon::Exclamation,
                                  QStringLiteral("The database was not upgraded and is as it "
                                                 "was. ") +
                                      common::reasonline(e) + QLatin1Char('.'),
                                  QMessageBox::Ok, QString::fromStdString(e.what())});
    }
}

} // namespace vtr::admin
