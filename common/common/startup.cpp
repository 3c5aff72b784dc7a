/*
 * Runs the program's start. startup shows the splash, and runSequence checks for the
 * initialisation file, runs the first-run steps when it is missing, opens the database and hands
 * over to login. The main menu is then shown, or every form unloaded. The steps share
 * program.startok, which stop clears after telling the user why, and each later step checks it
 * before going on. Any std::exception thrown by the sequence ends in such a stop.
 */
#include "common/startup.h"

#include "common/command.h"
#include "common/frmfirstrun.h"
#include "common/frmgetfile.h"
#include "common/frmsplash.h"
#include "common/inifile.h"
#include "common/program.h"

#include <QStandardPaths>

namespace vtr::common {

namespace {

constexpr std::chrono::milliseconds kStartupWait{1000};

QString willClose(const Program& program)
{
    return QStringLiteral(", the %1 will now close").arg(program.identity().title);
}

void stop(Program& program, frmsplash& splash, const Message& message)
{
    program.message(&splash, message);
    program.startok = false;
}

void locatedatabase(Program& program, frmsplash& splash)
{
    splash.setprogress(QStringLiteral("Locating database..."));
    // The splash is hidden while the file dialog runs and painted again after it, as in
    // showagreement.
    splash.hide();
    frmgetfile(program).exec();
    splash.showPainted();
    // The dialog leaves its result in program.dbpath; if that is still empty, start-up stops.
    if (program.dbpath.isEmpty()) {
        stop(program, splash,
             {QStringLiteral("No Database"), MessageIcon::Exclamation,
              QStringLiteral("The Vantrel database was not found") + willClose(program)});
        return;
    }
    QString reason;
    QString details;
    if (!program.opendatabase(&reason, &details)) {
        stop(program, splash,
             {QStringLiteral("Corrupt Database"), MessageIcon::Exclamation,
              QStringLiteral("The Vantrel database cannot open") + willClose(program) +
                  QLatin1Char('\n') + reason + QLatin1Char('.'),
              QMessageBox::Ok, details});
        return;
    }
    try {
        // The path is written to the initialisation file only after the database has opened.
        program.writeini(program.dbpath);
    } catch (const IniError& e) {
        stop(program, splash,
             {program.identity().name, MessageIcon::Critical,
              QString::fromStdString(e.what()) + willClose(program)});
    }
}

void firstrun(Program& program, frmsplash& splash, const StartupSteps& steps)
{
    program.platform().pause(kStartupWait);
    showagreement(program, splash);
    if (!program.startok)
        return;
    // Without an offerNewDatabase step, the user goes straight to locating an existing database.
    // startok is checked again because that step may have stopped start-up.
    const FirstRunChoice choice = steps.offerNewDatabase ? steps.offerNewDatabase(program, splash)
                                                         : FirstRunChoice::LocateExisting;
    if (program.startok && choice == FirstRunChoice::LocateExisting)
        locatedatabase(program, splash);
}

void runSequence(Program& program, frmsplash& splash, const StartupSteps& steps)
{
    splash.setprogress(QStringLiteral("Checking system initialisation file..."));
    // The file counts as found only when its name on disk equals the expected name exactly.
    program.inifound = fileNameOnDisk(program.inipath) == program.identity().ininame;
    if (program.identity().fileDialogOnDesktop)
        program.desktoppath = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!program.inifound)
        firstrun(program, splash, steps);
    if (!program.startok)
        return;
    splash.setprogress(QStringLiteral("Opening the database..."));
    program.openfromini(&splash);
    program.platform().pause(kStartupWait);
    if (program.startok) {
        splash.hide();
        steps.login(program);
    } else {
        // A failed open closes the database and skips login.
        program.closedatabase();
    }
}

} // namespace

void showagreement(Program& program, frmsplash& splash)
{
    splash.hide();
    frmfirstrun(program).exec();
    splash.showPainted();
}

bool startup(Program& program, const StartupSteps& steps)
{
    // Reset first, since the steps here only ever clear it.
    program.startok = true;
    frmsplash splash(program, true);
    splash.showPainted();
    try {
        runSequence(program, splash, steps);
    } catch (const std::exception& e) {
        // Whatever the steps did not foresee still ends the program in order, with its reason;
        // the engine's words stay behind the details button.
        stop(program, splash,
             {program.identity().name, MessageIcon::Critical, reasonline(e) + willClose(program),
              QMessageBox::Ok, QString::fromStdString(e.what())});
    }
    if (program.startok)
        steps.mainmenu(program);
    else
        unloadallforms();
    splash.close();
    return program.startok;
}

} // namespace vtr::common
