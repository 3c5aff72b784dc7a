/*
 * Puts Qt behind the Platform seam. qtIcon maps the program's icons to Qt's, QtMessageBoxes shows
 * a Message as a modal QMessageBox, and QtFileDialogs runs Qt's own file and folder dialogs.
 * desktopPlatform bundles these with the install folder, a blocking sleep, the host name and the
 * URL opener.
 */
#include "common/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QSysInfo>
#include <QThread>

namespace vtr::common {

// The description is kept as the exception's what() text, which description() reads back.
DialogError::DialogError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number)
{
}

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    // MessageIcon::None, and any value outside the listed ones, shows no icon.
    return QMessageBox::NoIcon;
}

class QtMessageBoxes final : public MessageBoxes
{
public:
    QMessageBox::StandardButton show(QWidget* parent, const Message& message) override
    {
        // The details go into the informative text below the main text.
        QMessageBox box(qtIcon(message.icon), message.title, message.text, message.buttons, parent);
        box.setInformativeText(message.details);
        // exec returns the pressed standard button as an int, which is cast back here.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

class QtFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) override
    {
        QFileDialog dialog(parent, request.title, request.startFolder);
        // Qt's own dialog honours the letter-case filter; desktop portals may not.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // AllDirs lists folders whatever the name filter, so the user can still move between them;
        // NoDot hides ".", and CaseSensitive makes the pattern match letter case.
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDot | QDir::CaseSensitive);
        // A filterName "Database" with the pattern "VTR.mdb" gives the filter "Database
        // (VTR.mdb)".
        dialog.setNameFilter(request.filterName + QStringLiteral(" (") + request.filterPattern +
                             QLatin1Char(')'));
        return chosen(dialog);
    }

    std::optional<QString> browseFolder(QWidget* parent, const QString& instruction) override
    {
        QFileDialog dialog(parent, instruction);
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        return chosen(dialog);
    }

private:
    static std::optional<QString> chosen(QFileDialog& dialog)
    {
        // Cancelling, and an accepted dialog with nothing selected, both give nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

} // namespace

Platform desktopPlatform()
{
    // Function-local statics outlive every Platform returned, so the references it holds stay
    // valid for the whole run.
    static QtMessageBoxes messages;
    static QtFileDialogs files;
    return Platform{
        messages,
        files,
        QCoreApplication::applicationDirPath(),
        [](std::chrono::milliseconds wait) { QThread::msleep(wait.count()); },
        [] { return QSysInfo::machineHostName(); },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

} // namespace vtr::common
