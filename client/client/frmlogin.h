#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
struct Message;
} // namespace vtr::common

namespace vtr::client {

struct TakenOver;

// The information box of a log-in that took over the account's stale session.
common::Message takenovermessage(const TakenOver& takenover);

// The last step of the start-up: identifies the user and marks the account logged in on this
// workstation. Accepted with currentuser set; closed any other way, it clears startok.
class frmlogin : public QDialog
{
    Q_OBJECT

public:
    explicit frmlogin(common::Program& program, QWidget* parent = nullptr);

    std::array<QLabel*, 2> lblinfo;        // "Username", "Password"
    std::array<QLineEdit*, 2> txtlogin;    // user name, password
    std::array<QPushButton*, 2> cmdbutton; // Log In, Cancel

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void activate();
    void prefill();
    bool loadaccounts();
    void login();
    void loggedin(const QString& user);
    void refuse(const QString& text, bool clearPassword);

    common::Program& program_;
    qint16 attempts_ = 0;
    bool activated_ = false;
};

} // namespace vtr::client
