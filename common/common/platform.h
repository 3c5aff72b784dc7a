#pragma once

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

// What the programs ask of the desktop, behind small seams that tests replace.

namespace vtr::common {

enum class MessageIcon { None, Information, Exclamation, Critical, Question };

// One message box as the user sees it.
struct Message
{
    Message(QString title, MessageIcon icon, QString text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok, QString details = {})
        : title(std::move(title)), icon(icon), text(std::move(text)), buttons(buttons),
          details(std::move(details))
    {
    }

    QString title;
    MessageIcon icon = MessageIcon::None;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Why a failure happened, shown below the text; empty for the ordinary messages.
    QString details;

    bool operator==(const Message&) const = default;
};

// The only way the programs show a message box.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally and returns the button the user pressed.
    virtual QMessageBox::StandardButton show(QWidget* parent, const Message& message) = 0;
};

// What the open-file dialog is asked to do.
struct OpenFileRequest
{
    QString title;
    QString startFolder; // empty: the dialog's own choice
    QString filterName;
    QString filterPattern; // file names must match it letter for letter
};

// A file dialog that failed, with the number and description the user is shown.
class DialogError : public std::runtime_error
{
public:
    DialogError(int number, const QString& description);
    int number() const { return number_; }
    QString description() const { return QString::fromStdString(what()); }

private:
    int number_;
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // The full path of an existing file, or nothing when the user cancelled.
    // Throws DialogError when the dialog fails.
    virtual std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) = 0;
    // The full path of an existing folder, or nothing when the user cancelled.
    virtual std::optional<QString> browseFolder(QWidget* parent, const QString& instruction) = 0;
};

struct Platform
{
    MessageBoxes& messages;
    FileDialogs& files;
    // The folder that holds the program file.
    QString installFolder;
    // Blocks the whole program, painting included.
    std::function<void(std::chrono::milliseconds)> pause;
    // The workstation's name as the operating system reports it; empty when it cannot.
    std::function<QString()> computername;
    // Asks the desktop to open a web address; false when it could not.
    std::function<bool(const QUrl&)> openUrl;
};

// The real desktop: Qt's dialogs, the running program's folder, a blocking sleep.
Platform desktopPlatform();

} // namespace vtr::common
