/*
 * Test doubles for the desktop seams. Message boxes and file or folder dialogs take answers from
 * FIFO queues and record each request. The Platform built by ScriptedPlatform has callbacks that
 * write pauses and opened URLs into its public fields. A missing or mismatched answer fails the
 * running test through QTest::qFail, while a fake answer is still returned so the caller
 * continues.
 */
#include "support/scriptedplatform.h"

#include <QTest>

namespace vtr::test {

namespace {

QString iconName(common::MessageIcon icon)
{
    switch (icon) {
    case common::MessageIcon::Information:
        return QStringLiteral("information");
    case common::MessageIcon::Exclamation:
        return QStringLiteral("exclamation");
    case common::MessageIcon::Critical:
        return QStringLiteral("critical");
    case common::MessageIcon::Question:
        return QStringLiteral("question");
    case common::MessageIcon::None:
        break;
    }
    return QStringLiteral("none");
}

bool hasOneButton(QMessageBox::StandardButtons buttons)
{
    // A single flag is a power of two: bits & (bits - 1) clears the lowest set bit, so Ok alone
    // gives 0 and Ok|Cancel does not.
    const auto bits = static_cast<unsigned>(buttons.toInt());
    return bits != 0 && (bits & (bits - 1)) == 0;
}

} // namespace

QMessageBox::StandardButton ScriptedMessageBoxes::show(QWidget*, const common::Message& message)
{
    shown_.push_back(message);
    if (answers_.empty()) {
        if (hasOneButton(message.buttons))
            return static_cast<QMessageBox::StandardButton>(message.buttons.toInt());
        QTest::qFail(qPrintable(QStringLiteral("No answer queued for: ") + describe(message)),
                     __FILE__, __LINE__);
        return QMessageBox::NoButton;
    }
    const QMessageBox::StandardButton answer = answers_.front();
    answers_.pop_front();
    // The mismatched answer is still returned after failing, so the test sees what the code does
    // with it.
    if (!message.buttons.testFlag(answer))
        QTest::qFail(qPrintable(QStringLiteral("The queued answer is not a button of: ") +
                                describe(message)),
                     __FILE__, __LINE__);
    return answer;
}

std::optional<QString> ScriptedFileDialogs::openFile(QWidget*,
                                                     const common::OpenFileRequest& request)
{
    fileRequests_.push_back(request);
    if (files_.empty()) {
        QTest::qFail("An open-file dialog was shown with no answer queued", __FILE__, __LINE__);
        return std::nullopt;
    }
    const FileAnswer answer = files_.front();
    files_.pop_front();
    // A queued error throws DialogError like a dialog that cannot open; a cancel returns nullopt
    // instead.
    if (answer.errorNumber != 0)
        throw common::DialogError(answer.errorNumber, answer.errorDescription);
    return answer.path;
}

std::optional<QString> ScriptedFileDialogs::browseFolder(QWidget*, const QString& instruction)
{
    folderRequests_.push_back(instruction);
    if (folders_.empty()) {
        QTest::qFail("A folder browser was shown with no answer queued", __FILE__, __LINE__);
        return std::nullopt;
    }
    const std::optional<QString> folder = folders_.front();
    folders_.pop_front();
    return folder;
}

common::Platform ScriptedPlatform::platform()
{
    // The callbacks capture this, so the Platform must not outlive this object; computerName and
    // urlsOpen are read at call time, so later changes take effect.
    return common::Platform{
        messages,
        files,
        installFolder_,
        [this](std::chrono::milliseconds wait) { pauses.push_back(wait); },
        [this] { return computerName; },
        [this](const QUrl& url) {
            openedUrls.push_back(url);
            return urlsOpen;
        },
    };
}

QString describe(const common::Message& message)
{
    // For example "Save | question | Keep changes?".
    return message.title + QStringLiteral(" | ") + iconName(message.icon) + QStringLiteral(" | ") +
           message.text;
}

} // namespace vtr::test
