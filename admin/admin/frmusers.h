#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
class RecordForm;
} // namespace vtr::common

namespace vtr::admin {

// "User Maintenance": the desk's accounts. Log-in IDs never change once saved and accounts
// are never deleted, only disabled. Passwords are stored hashed and never shown: the box
// opens empty, is required for a new account, and left empty on Edit keeps the password.
class frmusers : public QWidget
{
    Q_OBJECT

public:
    // Opens the program's shared record set on the accounts. Throws db::Error.
    explicit frmusers(common::Program& program, QWidget* parent = nullptr);

    // login, first name, last name, password, and the hidden status
    std::array<QLineEdit*, 5> txtbox;
    QLabel* lblconfirm;    // "Confirm Password"
    QLineEdit* txtconfirm; // the password again
    QLabel* lblstatus;
    QLabel* lblsession; // "Logged in on WS-12 since 09:02", on a file that keeps sessions
    QLabel* lblreccount;
    // Add User, Save, Cancel, |<, <, Edit, >, >|, Disable/Enable, Exit
    std::array<QPushButton*, 10> cmdbutton;
    // Beside the record bar; disabled on a file that keeps no history.
    QPushButton* cmdhistory;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void adduser();
    void edituser();
    void saveuser();
    void canceluser();
    void togglestatus();
    void showstatus();
    void showsession();
    void viewhistory();
    void askpassword(bool required);
    bool valid();
    bool validpassword();

    common::Program& program_;
    const bool sessions_;
    common::RecordForm* form_;
};

} // namespace vtr::admin
