/*
 * offernewdatabase asks whether to create a database. No leads to LocateExisting. Yes runs
 * createnewdatabase and returns DatabaseCreated even when creation gave up, and only startok tells
 * the two apart. createnewdatabase has the administrator choose a folder and makes a Vantrel
 * folder in it. It refuses to overwrite an existing database file, creates the schema with the
 * program's key, records the file in the initialisation file, and opens it. It then shows the
 * System Information defaults dialog and closes the database again.
 */
#include "admin/newdatabase.h"

#include "admin/frmsysdefaults.h"

#include "common/frmsplash.h"
#include "common/inifile.h"
#include "common/program.h"

#include "schema/createdatabase.h"

#include <QDir>
#include <QFileInfo>

namespace vtr::admin {

using common::Message;
using common::MessageIcon;

namespace {

const QString kCannotCreate = QStringLiteral(
    "Unable to create the database, please check there is enough space and that you have "
    "permissions to create files and folders in this location, the application will now "
    "close!");

// Every failed step ends through here, so startok is false whenever creation stops early.
void giveup(common::Program& program, common::frmsplash& splash, const Message& message)
{
    program.message(&splash, message);
    program.startok = false;
}

// The database folder inside the chosen one, made if needed; empty when it cannot be.
QString databasefolder(const QString& chosen)
{
    const QDir parent(chosen);
    // If "Vantrel" exists but is a file, exists() is true and no mkdir runs. The isDir check then
    // fails and the empty string sends the caller to the cannot-create message.
    if (!parent.exists(QStringLiteral("Vantrel")) && !parent.mkdir(QStringLiteral("Vantrel")))
        return {};
    const QString folder = chosen + QStringLiteral("/Vantrel");
    return QFileInfo(folder).isDir() ? folder : QString();
}

void createnewdatabase(common::Program& program, common::frmsplash& splash)
{
    splash.setprogress(QStringLiteral("Creating database..."));
    // A cancelled folder choice becomes an empty string and is handled as "No Database".
    const QString chosen =
        program.platform()
            .files
            .browseFolder(&splash, QStringLiteral("Please select where you would like to create "
                                                  "the Vantrel database"))
            .value_or(QString());
    if (chosen.isEmpty()) {
        giveup(program, splash,
               {QStringLiteral("No Database"), MessageIcon::Exclamation,
                QStringLiteral("The Vantrel will now close")});
        return;
    }
    const QString folder = databasefolder(chosen);
    if (folder.isEmpty()) {
        giveup(program, splash,
               {QStringLiteral("Fatal Error"), MessageIcon::Critical, kCannotCreate});
        return;
    }
    splash.setprogress(QStringLiteral("Creating database ..."));
    QString file = folder + QLatin1Char('/') + common::kDatabaseFileName;
    // An existing database file is never overwritten; the message points the administrator to
    // locating it instead.
    if (QFileInfo::exists(file)) {
        giveup(program, splash,
               {QStringLiteral("Fatal Error"), MessageIcon::Critical,
                QStringLiteral("There is already a Vantrel database at %1. To use it, answer No "
                               "to the question and locate it; the application will now close!")
                    .arg(QDir::toNativeSeparators(file))});
        return;
    }
    // Any std::exception from creation is shown with the fixed wording and its own text as the
    // detail.
    try {
        schema::createdatabase(folder.toStdString(), program.databaseKey());
    } catch (const std::exception& e) {
        giveup(program, splash,
               {QStringLiteral("Fatal Error"), MessageIcon::Critical, kCannotCreate,
                QMessageBox::Ok, QString::fromStdString(e.what())});
        return;
    }
    splash.setprogress(QStringLiteral("Creating database defaults..."));
    // The new file is written to the initialisation file before openfromini, which opens the
    // database named there. A failure there leaves startok false and stops here.
    program.writeini(file);
    program.openfromini(&splash);
    if (!program.startok)
        return;
    // The splash is hidden while the modal defaults dialog runs, then painted again.
    splash.hide();
    frmsysdefaults(program).exec();
    splash.showPainted();
    program.closedatabase();
}

} // namespace

common::FirstRunChoice offernewdatabase(common::Program& program, common::frmsplash& splash)
{
    const auto answer =
        program.message(&splash, {QStringLiteral("Create New Database"), MessageIcon::None,
                                  QStringLiteral("Would you like to create a new database?"),
                                  QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return common::FirstRunChoice::LocateExisting;
    createnewdatabase(program, splash);
    return common::FirstRunChoice::DatabaseCreated;
}

} // namespace vtr::admin
