#pragma once

#include <QWidget>

#include <array>

class QDialog;
class QLabel;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::client {

class SessionKeeper;

// The client's main menu. It stays open for the whole run: hidden while one of its working
// windows is open, and its Exit (or closing it) is the only regular way out of the program.
class frmmenu : public QWidget
{
    Q_OBJECT

public:
    explicit frmmenu(common::Program& program, QWidget* parent = nullptr);

    // Vantrel, Reporting, Change Password, Source Lookup, Agent Lookup, About, Exit, Work List.
    // A button whose window the program does not have yet is disabled.
    std::array<QPushButton*, 8> cmdbutton;
    std::array<QLabel*, 8> lblmenuinfo;
    SessionKeeper* sessionkeeper; // "last seen", while the menu lives

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Entry;
    static const std::array<Entry, 8>& entries();

    void buildLayout();
    // Hides the menu while `window` (a child of the menu) is open and shows the menu again when
    // the window finishes.
    void openworking(QDialog* window);
    void tracking();
    void worklist();
    void reporting();
    void changepassword();
    void sourcelookup();
    void agentlookup();
    void about();
    void exitprogram();
    void logout();

    common::Program& program_;
    bool exiting_ = false;
};

} // namespace vtr::client
