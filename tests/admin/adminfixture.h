#pragma once

#include "common/program.h"

#include "support/files.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace vtr::test {

inline const std::string kAdminPassword = "Picture-Desk1";

// The administrator program installed in a folder of its own, with the key setting beside it
// and every desktop seam scripted.
struct AdminInstall
{
    AdminInstall();

    std::filesystem::path ini() const { return dir.path() / "vtradmin.ini"; }
    // A database with its default content in a folder of its own, named in the initialisation
    // file and open as the program's connection.
    std::filesystem::path installDatabase();
    QStringList messages() const;

    TempDir dir;
    TempDir data;
    ScriptedPlatform desk;
    common::Program program;
};

// Answers the modal windows of a sequence in turn, each with its own action. A window of
// another class than the next one expected is closed and fails the test.
class ModalScript
{
public:
    ModalScript();

    template <typename Window> void then(std::function<void(Window&)> action)
    {
        steps_.push_back([action = std::move(action)](QWidget& modal) {
            auto* window = qobject_cast<Window*>(&modal);
            if (window == nullptr)
                return false;
            action(*window);
            return true;
        });
    }
    std::size_t pending() const { return steps_.size(); }

private:
    void poll();

    std::deque<std::function<bool(QWidget&)>> steps_;
    QPointer<QWidget> answered_;
    QTimer timer_;
};

// The state of a button row as a mask: "1" enabled, "0" disabled.
QString buttonmask(std::span<QPushButton* const> buttons);

// Runs `sql` in another process, the sqlcipher shell, and returns what it printed.
QString runelsewhere(const std::filesystem::path& database, const QString& sql);
// The lines the shell starts with: the key and the page size.
QString shellpreamble();

} // namespace vtr::test
