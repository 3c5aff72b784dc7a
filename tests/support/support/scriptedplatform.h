#pragma once

#include "common/platform.h"

#include <QString>
#include <QUrl>

#include <deque>
#include <vector>

namespace vtr::test {

// Answers message boxes from a queue and records every box. A box with one button is
// answered with it when nothing is queued; any other unanswered box fails the test.
class ScriptedMessageBoxes final : public common::MessageBoxes
{
public:
    void answer(QMessageBox::StandardButton button) { answers_.push_back(button); }
    QMessageBox::StandardButton show(QWidget* parent, const common::Message& message) override;
    const std::vector<common::Message>& shown() const { return shown_; }

private:
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<common::Message> shown_;
};

// Answers the file and folder dialogs from queues and records what each was asked.
class ScriptedFileDialogs final : public common::FileDialogs
{
public:
    void choose(const QString& path) { files_.push_back({path, 0, {}}); }
    void cancel() { files_.push_back({std::nullopt, 0, {}}); }
    void fail(int number, const QString& description)
    {
        files_.push_back({std::nullopt, number, description});
    }
    void chooseFolder(const std::optional<QString>& folder) { folders_.push_back(folder); }

    std::optional<QString> openFile(QWidget* parent,
                                    const common::OpenFileRequest& request) override;
    std::optional<QString> browseFolder(QWidget* parent, const QString& instruction) override;

    const std::vector<common::OpenFileRequest>& fileRequests() const { return fileRequests_; }
    const std::vector<QString>& folderRequests() const { return folderRequests_; }

private:
    struct FileAnswer
    {
        std::optional<QString> path;
        int errorNumber; // non-zero: the dialog fails
        QString errorDescription;
    };
    std::deque<FileAnswer> files_;
    std::deque<std::optional<QString>> folders_;
    std::vector<common::OpenFileRequest> fileRequests_;
    std::vector<QString> folderRequests_;
};

// Every seam of the desktop, scripted, for a program installed in `installFolder`.
class ScriptedPlatform
{
public:
    explicit ScriptedPlatform(QString installFolder) : installFolder_(std::move(installFolder)) {}
    ScriptedPlatform(const ScriptedPlatform&) = delete;
    ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

    common::Platform platform();

    ScriptedMessageBoxes messages;
    ScriptedFileDialogs files;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<QUrl> openedUrls;
    bool urlsOpen = true;
    QString computerName = QStringLiteral("DESK-07");

private:
    QString installFolder_;
};

// "title | icon | text", the way the tests compare a box.
QString describe(const common::Message& message);

} // namespace vtr::test
