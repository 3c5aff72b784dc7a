#include "common/platform.h"
#include "common/program.h"

#include "support/modal.h"
#include "support/tempdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <fstream>

using namespace vtr;
using namespace vtr::common;

// The real desktop behind the seams: what the user would see.
class tst_seams : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxShowsExactlyWhatIsAsked()
    {
        QString seen;
        test::ModalAnswer answer([&seen](QWidget& window) {
            auto* box = qobject_cast<QMessageBox*>(&window);
            QVERIFY(box != nullptr);
            seen = box->windowTitle() + u'|' + QString::number(box->icon()) + u'|' + box->text() +
                   u'|' + box->informativeText();
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box->button(QMessageBox::No)->click();
        });
        const auto pressed = desktopPlatform().messages.show(
            nullptr, {QStringLiteral("Create New Database"), MessageIcon::Exclamation,
                      QStringLiteral("Would you like to create a new database?"),
                      QMessageBox::Yes | QMessageBox::No, QStringLiteral("why")});

        QCOMPARE(pressed, QMessageBox::No);
        QCOMPARE(seen, QStringLiteral("Create New Database|%1|Would you like to create a new "
                                      "database?|why")
                           .arg(int(QMessageBox::Warning)));
    }

    void openFileDialogMatchesOnlyTheExactName()
    {
        const test::TempDir dir;
        std::ofstream(dir.path() / "VTR.mdb") << "x";
        const QString folder = QString::fromStdString(dir.path().string());
        test::ModalAnswer choose([&folder](QWidget& window) {
            auto* dialog = qobject_cast<QFileDialog*>(&window);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Pick"));
            QCOMPARE(dialog->nameFilters(),
                     QStringList{QStringLiteral("Vantrel Database(VTR.mdb) (VTR.mdb)")});
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            QVERIFY(dialog->filter().testFlag(QDir::CaseSensitive));
            QCOMPARE(dialog->directory().absolutePath(), folder);
            dialog->selectFile(folder + QStringLiteral("/VTR.mdb"));
            static_cast<QDialog*>(dialog)->accept();
        });
        const auto chosen = desktopPlatform().files.openFile(
            nullptr, {QStringLiteral("Pick"), folder, QStringLiteral("Vantrel Database(VTR.mdb)"),
                      kDatabaseFileName});
        QVERIFY(choose.answered());
        QCOMPARE(chosen, std::optional<QString>(folder + QStringLiteral("/VTR.mdb")));
    }

    void cancelledDialogsChooseNothing()
    {
        test::ModalAnswer cancelFile([](QWidget& window) { window.close(); });
        QCOMPARE(desktopPlatform().files.openFile(nullptr, {QStringLiteral("Pick"), {}, {}, {}}),
                 std::nullopt);
        test::ModalAnswer cancelFolder([](QWidget& window) {
            auto* dialog = qobject_cast<QFileDialog*>(&window);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            dialog->reject();
        });
        QCOMPARE(desktopPlatform().files.browseFolder(nullptr, QStringLiteral("Choose")),
                 std::nullopt);
        QVERIFY(cancelFolder.answered());
    }

    void unloadallformsClosesEveryWindow()
    {
        QWidget menu;
        auto* owned = new QDialog(&menu);
        owned->setAttribute(Qt::WA_DeleteOnClose);
        QWidget hidden;
        menu.show();
        owned->show();
        unloadallforms();
        QVERIFY(!menu.isVisible());
        const auto windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
                             [](const QWidget* w) { return w->isVisible(); }));
    }
};

QTEST_MAIN(tst_seams)
#include "tst_seams.moc"
