#include "common/command.h"

#include "common/program.h"

#include "db/error.h"

namespace vtr::common {

Message failuremessage(const std::exception& error)
{
    const auto* dbError = dynamic_cast<const db::Error*>(&error);
    const db::ErrorKind kind = dbError != nullptr ? dbError->kind() : db::ErrorKind::Other;
    switch (kind) {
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
    default:
        return {QStringLiteral("Database Error"), MessageIcon::Critical,
                QStringLiteral("The database could not carry out this command."), QMessageBox::Ok,
                QString::fromStdString(error.what())};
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
