// One workstation of the load and fault tests, a process of its own on the shared file. It opens
// its installation's database as LOGIN at COMPUTER, prints "ready", waits for GOFILE to appear
// and then works in one of these modes, printing a line for each step it completes:
//   save N   saves N new records through the tracking window, referenced LOGIN/1 to LOGIN/N
//            ("saved LOGIN/I"), then prints every message the window showed;
//   saveedit N  as save N, and edits each record after saving it, its reference then
//            LOGIN/I edited ("saved LOGIN/I", "editing ID", "edited LOGIN/I");
//   persist N  as save N, but what the window refuses is tried again after a moment, as a
//            person would, up to 100 times: New ("no new record LOGIN/I | " and the message,
//            " || " and its details) and Save ("unsaved LOGIN/I | " likewise), then "saved
//            LOGIN/I"; "lost LOGIN/I" when the window did not keep what was entered, "gave up
//            LOGIN/I" after the last try;
//   churn    saves a new record and edits it, again and again, until it is killed
//            ("saved ID", "editing ID", "edited ID");
//   lock     presses Edit on every record in turn as the window does, keeping each lock it
//            gets ("locked ID", or "refused ID | " and the message the window shows);
//   hold     keeps the file open without logging in, and reads it once GOFILE appears
//            ("rows N marker M").
// Exit code 0 when no message was shown, 1 otherwise, 2 on a wrong command line.

#include "client/frmtracking.h"
#include "client/listfield.h"
#include "client/trackingfields.h"
#include "client/trackingrecord.h"

#include "common/program.h"
#include "common/recordbar.h"

#include "support/scriptedplatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <iostream>
#include <string>

using namespace vtr;

namespace {

using client::kNoOfImages;
using client::kRecord;
using client::kReference;
using common::recordbar::kEdit;
using common::recordbar::kNew;
using common::recordbar::kPrevious;
using common::recordbar::kSave;

void waitfor(const QString& file)
{
    while (!QFileInfo::exists(file))
        QThread::usleep(200);
}

QLineEdit& linebox(const client::frmtracking& window, std::size_t index)
{
    return *static_cast<QLineEdit*>(window.txtbox[index]);
}

bool browsing(const client::frmtracking& window)
{
    return !window.cmdbutton[kSave]->isEnabled();
}

std::string shownnumber(const client::frmtracking& window)
{
    return linebox(window, kRecord).text().toStdString();
}

// New, the required boxes filled with the first entry of each list, Save. False when New was
// refused, or Save left the window editing.
bool savenew(client::frmtracking& window, const QString& reference)
{
    window.cmdbutton[kNew]->click();
    if (browsing(window))
        return false;
    linebox(window, kReference).setText(reference);
    linebox(window, kNoOfImages).setText(QStringLiteral("1"));
    for (const std::size_t list : {0, 1, 2, 3, 4, 8})
        window.cmbbox[list]->setCurrentIndex(1);
    window.txtsource->setText(QStringLiteral("Coastline Photos"));
    window.cmdbutton[kSave]->click();
    return browsing(window);
}

// After a save the window shows the last record, which may be another station's saved a moment
// later; this station's own is a few records before it.
bool showown(client::frmtracking& window, const QString& reference)
{
    for (int moves = 0; linebox(window, kReference).text() != reference; ++moves) {
        if (moves == 100)
            return false;
        window.cmdbutton[kPrevious]->click();
    }
    return true;
}

bool editshown(client::frmtracking& window, const QString& reference)
{
    window.cmdbutton[kEdit]->click();
    if (browsing(window))
        return false;
    std::cout << "editing " << shownnumber(window) << std::endl;
    linebox(window, kReference).setText(reference);
    window.cmdbutton[kSave]->click();
    return browsing(window);
}

void savemany(client::frmtracking& window, const QString& login, int count, bool edit)
{
    for (int i = 1; i <= count; ++i) {
        const QString reference = QStringLiteral("%1/%2").arg(login).arg(i);
        if (!savenew(window, reference))
            return;
        std::cout << "saved " << reference.toStdString() << std::endl;
        if (!edit)
            continue;
        if (!showown(window, reference) ||
            !editshown(window, reference + QStringLiteral(" edited")))
            return;
        std::cout << "edited " << reference.toStdString() << std::endl;
    }
}

// The window's last message, as the station reports it.
std::string lastmessage(const test::ScriptedPlatform& desk)
{
    if (desk.messages.shown().empty())
        return "no message";
    const common::Message& shown = desk.messages.shown().back();
    return test::describe(shown).toStdString() + " || " + shown.details.simplified().toStdString();
}

void persist(client::frmtracking& window, const test::ScriptedPlatform& desk, const QString& login,
             int count)
{
    for (int i = 1; i <= count; ++i) {
        const QString reference = QStringLiteral("%1/%2").arg(login).arg(i);
        const std::string name = reference.toStdString();
        bool saved = savenew(window, reference);
        for (int tries = 1; !saved; ++tries) {
            if (tries == 100) {
                std::cout << "gave up " << name << std::endl;
                return;
            }
            const bool newrefused = browsing(window);
            std::cout << (newrefused ? "no new record " : "unsaved ") << name << " | "
                      << lastmessage(desk) << std::endl;
            if (!newrefused && linebox(window, kReference).text() != reference) {
                std::cout << "lost " << name << std::endl;
                return;
            }
            QThread::msleep(200);
            if (newrefused) {
                saved = savenew(window, reference);
            } else {
                window.cmdbutton[kSave]->click();
                saved = browsing(window);
            }
        }
        std::cout << "saved " << name << std::endl;
    }
}

void churn(client::frmtracking& window)
{
    while (savenew(window, QStringLiteral("Crash"))) {
        // After an edit's save the window shows the first record, not the one edited.
        const std::string saved = shownnumber(window);
        std::cout << "saved " << saved << std::endl;
        if (!editshown(window, QStringLiteral("Edited")))
            return;
        std::cout << "edited " << saved << std::endl;
    }
}

// What Edit does before the window unlocks its boxes: the row as fetched by the move, its
// holder if it has one, else the lock's optimistic update.
void lockall(common::Program& program)
{
    db::Recordset rows = db::Recordset::open(program.dbconn, "SELECT * FROM tracking ORDER BY "
                                                             "tracking_ID");
    for (int position = 1; position <= rows.recordCount(); ++position) {
        rows.setAbsolutePosition(position);
        const std::int64_t id = rows.field("tracking_id").toInt();
        std::optional<QString> holder = client::lockholder(rows);
        if (!holder) {
            const client::LockOutcome outcome =
                client::lockrecord(program.dbconn, rows, program.currentuser, program.session);
            if (outcome.kind == client::LockOutcome::Locked) {
                std::cout << "locked " << id << std::endl;
                continue;
            }
            holder = outcome.holder;
        }
        std::cout << "refused " << id << " | "
                  << test::describe(client::lockedmessage(*holder)).toStdString() << std::endl;
    }
}

void hold(const common::Program& program)
{
    std::cout << "rows " << program.dbconn.scalar("SELECT count(*) FROM tracking").toInt()
              << " marker " << program.dbconn.schemaMarker() << std::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::cerr << "usage: station INSTALLFOLDER COMPUTER LOGIN GOFILE save N|saveedit "
                     "N|persist N|churn|lock|hold\n";
        return 2;
    }
    test::ScriptedPlatform desk(args[1]);
    desk.computerName = args[2];
    common::Program program(common::clientIdentity(), desk.platform());
    program.openfromini();
    program.currentuser = args[3];
    const QString& go = args[4];
    const QString& mode = args[5];
    if (mode == QStringLiteral("lock") || mode == QStringLiteral("hold")) {
        std::cout << "ready" << std::endl;
        waitfor(go);
        mode == QStringLiteral("lock") ? lockall(program) : hold(program);
        return desk.messages.shown().empty() ? 0 : 1;
    }
    client::frmtracking window(program);
    window.show();
    QCoreApplication::processEvents();
    std::cout << "ready" << std::endl;
    waitfor(go);
    if (mode == QStringLiteral("persist")) {
        persist(window, desk, program.currentuser, args.value(6).toInt());
        return 0;
    }
    if (mode == QStringLiteral("save") || mode == QStringLiteral("saveedit"))
        savemany(window, program.currentuser, args.value(6).toInt(),
                 mode == QStringLiteral("saveedit"));
    else
        churn(window);
    for (const common::Message& message : desk.messages.shown())
        std::cout << test::describe(message).toStdString() << std::endl;
    return desk.messages.shown().empty() ? 0 : 1;
}
