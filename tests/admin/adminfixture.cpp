/*
 * Test fixtures for the administrator program. AdminInstall gives the program its own temporary
 * folder with a key file and a scripted desktop, and can make a database with its defaults and
 * open it through the initialisation file. ModalScript answers modal windows by polling from the
 * event loop, one queued step per window. runelsewhere runs SQL through the sqlcipher shell in a
 * separate process.
 */
#include "adminfixture.h"

#include "schema/createdatabase.h"
#include "schema/defaults.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <fstream>

namespace vtr::test {

// The members are built in declaration order, so dir exists before desk takes its path and desk
// before program takes its platform.
AdminInstall::AdminInstall()
    : desk(QString::fromStdString(dir.path().string())),
      program(common::administratorIdentity(), desk.platform())
{
    // The key file sits beside the program: the key on one line.
    std::ofstream(dir.path() / "vtrdb.key") << kTestKey << "\n";
}

std::filesystem::path AdminInstall::installDatabase()
{
    // Created in the separate data folder, and the defaults are written with kAdminPassword.
    const auto file = schema::createdatabase(data.path(), kTestKey);
    {
        db::Connection c = db::Connection::open(file, kTestKey);
        db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");
        schema::writedefaults(c, sysinfo, kAdminPassword);
    }
    QString path = QString::fromStdString(file.string());
    program.writeini(path);
    program.openfromini();
    return file;
}

QStringList AdminInstall::messages() const
{
    QStringList out;
    for (const common::Message& message : desk.messages.shown())
        out.append(describe(message));
    return out;
}

ModalScript::ModalScript()
{
    timer_.setInterval(10);
    // Every 10 ms the timer lets modal windows opened by code under test be answered while that
    // code waits in their event loop.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
    timer_.start();
}

void ModalScript::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // answered_ stops one still-open window from being answered twice; QPointer clears itself when
    // the window is deleted.
    if (modal == nullptr || modal == answered_.data() || !modal->isVisible())
        return;
    answered_ = modal;
    // With no step left, or a window of another class than the next step expects, the window is
    // closed and the test fails.
    if (steps_.empty() || !steps_.front()(*modal)) {
        modal->close();
        QTest::qFail(qPrintable(QStringLiteral("unexpected window: ") + modal->windowTitle()),
                     __FILE__, __LINE__);
        return;
    }
    // A step is used up only when it has handled its window.
    steps_.pop_front();
}

QString buttonmask(std::span<QPushButton* const> buttons)
{
    QString mask;
    // One character per button, in the span's order.
    for (const QPushButton* button : buttons)
        mask += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

QString shellpreamble()
{
    return QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\n")
        .arg(QString::fromStdString(kTestKey));
}

// The test fails if the shell does not start or writes anything to its error stream. Closing the
// write channel ends the shell's input after .quit.
QString runelsewhere(const std::filesystem::path& database, const QString& sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QString::fromStdString(database.string())});
    if (!shell.waitForStarted())
        QTest::qFail("the sqlcipher shell did not start", __FILE__, __LINE__);
    shell.write((shellpreamble() + sql + QStringLiteral("\n.quit\n")).toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished();
    const QString errors = QString::fromUtf8(shell.readAllStandardError());
    if (!errors.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("sqlcipher: ") + errors), __FILE__, __LINE__);
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

} // namespace vtr::test
