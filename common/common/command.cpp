/*
 * Turns exceptions thrown by database commands into messages for the user, and runs a window's
 * command under that handling. runcommand catches any std::exception the command throws and shows
 * failuremessage's result through Program::message over the given parent. failuremessage chooses
 * title, icon and text from the db::Error kind. Storage refusals share one wording that embeds the
 * reason tidied by reasonline. The connection-loss kinds and the catch-all case also keep what()
 * as the details.
 */
#include "common/command.h"

#include "common/program.h"

#include "db/error.h"

namespace vtr::common {

QString reasonline(const std::exception& error)
{
    const auto* dbError = dynamic_cast<const db::Error*>(&error);
    // A db::Error speaks through its reason(); any other exception falls back to what().
    QString line = QString::fromStdString(dbError != nullptr ? dbError->reason() : error.what());
    // Empty text stays empty, since there is no first character to capitalise.
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    // Exactly one trailing full stop is dropped so that callers can add their own, e.g. "disk is
    // full." becomes "Disk is full".
    return line.endsWith(QLatin1Char('.')) ? line.chopped(1) : line;
}

namespace {

// Storage that refuses writes: the title says which, the reason says what to do.
QString storagetitle(db::ErrorKind kind)
{
    switch (kind) {
    case db::ErrorKind::ReadOnly:
        return QStringLiteral("Database Write-Protected");
    case db::ErrorKind::FolderReadOnly:
        return QStringLiteral("Database Folder Read-Only");
    case db::ErrorKind::Moved:
        return QStringLiteral("Database Moved");
    case db::ErrorKind::Full:
        return QStringLiteral("Disk Full");
    default:
        return {};
    }
}

} // namespace

Message failuremessage(const std::exception& error)
{
    const auto* dbError = dynamic_cast<const db::Error*>(&error);
    // Anything that is not a db::Error counts as Other and ends in the critical "Database Error"
    // message.
    const db::ErrorKind kind = dbError != nullptr ? dbError->kind() : db::ErrorKind::Other;
    const QString details = QString::fromStdString(error.what());
    // Each storage kind gives "Nothing was saved. " followed by the reason and a full stop, with
    // what() behind the details.
    if (const QString title = storagetitle(kind); !title.isEmpty())
        return {title, MessageIcon::Exclamation,
                QStringLiteral("Nothing was saved. ") + reasonline(error) + QLatin1Char('.'),
                QMessageBox::Ok, details};
    switch (kind) {
    // Conflict, Deleted and Busy carry no details: their text already says all the user can act
    // on.
    case db::ErrorKind::Conflict:
        return {QStringLiteral("Record Changed"), MessageIcon::Exclamation,
                QStringLiteral("Another user changed this record after it was shown here, so "
                               "your change has not been saved.")};
    case db::ErrorKind::Deleted:
        return {QStringLiteral("Record Deleted"), MessageIcon::Exclamation,
                QStringLiteral("Another user deleted this record after it was shown here, so "
                               "your change has not been saved.")};
    case db::ErrorKind::Busy:
        return {QStringLiteral("Database Busy"), MessageIcon::Exclamation,
                QStringLiteral("Another workstation is holding the database; please try again "
                               "in a moment.")};
    case db::ErrorKind::Lost:
        return {QStringLiteral("Connection Lost"), MessageIcon::Exclamation,
                QStringLiteral("The connection to the database server was lost, so nothing was "
                               "saved. What you entered is still here; please try again in a "
                               "moment."),
                QMessageBox::Ok, details};
    // Unlike Lost, the outcome is unknown here, so the user is asked to check the record before
    // saving it again.
    case db::ErrorKind::Unconfirmed:
        return {QStringLiteral("Connection Lost"), MessageIcon::Exclamation,
                QStringLiteral("The connection to the database server was lost while your "
                               "change was being saved, and the server could not be asked "
                               "whether it was. Please check the record before you save it "
                               "again."),
                QMessageBox::Ok, details};
    // Also reached by Other and by every kind not listed above.
    default:
        return {QStringLiteral("Database Error"), MessageIcon::Critical,
                QStringLiteral("The database could not carry out this command."), QMessageBox::Ok,
                details};
    }
}

bool runcommand(const Program& program, QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        program.message(parent, failuremessage(e));
        return false;
    }
}

} // namespace vtr::common
