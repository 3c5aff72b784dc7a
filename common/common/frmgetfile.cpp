/*
 * Asks the user for the database file through the platform's open-file dialog. The request is
 * built once in the constructor, and exec runs the dialog and stores a chosen path in dbpath. A
 * DialogError becomes a message showing its number and description, and dbpath stays unchanged.
 */
#include "common/frmgetfile.h"

#include "common/program.h"

namespace vtr::common {

frmgetfile::frmgetfile(Program& program)
    : dlgOpenFile{QStringLiteral("Please Navigate to and Select the Vantrel Database"),
                  program.identity().fileDialogOnDesktop ? program.desktoppath : QString(),
                  QStringLiteral("Vantrel Database(VTR.mdb)"), kDatabaseFileName},
      program_(program)
{
}

void frmgetfile::exec(QWidget* owner)
{
    try {
        if (const std::optional<QString> chosen =
                program_.platform().files.openFile(owner, dlgOpenFile))
            program_.dbpath = *chosen;
    } catch (const DialogError& e) {
        program_.message(
            owner,
            {program_.identity().name, MessageIcon::None,
             QStringLiteral("Error %1 selecting file.\n%2").arg(e.number()).arg(e.description())});
    }
}

} // namespace vtr::common
