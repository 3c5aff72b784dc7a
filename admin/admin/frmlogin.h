#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// The administrator's log-in. Clears startok when it is cancelled or ends at the fourth
// attempt; accepted when the password matched.
class frmlogin : public QDialog
{
    Q_OBJECT

public:
    // `passwordHash` is the administrator password as stored in sysinfo.
    frmlogin(common::Program& program, std::string passwordHash, QWidget* parent = nullptr);

    std::array<QLabel*, 2> lblinfo;
    std::array<QLineEdit*, 2> txtlogin; // 0 "Administrator", 1 the password
    std::array<QPushButton*, 2> cmdbutton;

    std::int16_t attempts() const { return attempts_; }

    void reject() override;

private:
    void login();

    common::Program& program_;
    const std::string passwordHash_;
    std::int16_t attempts_ = 0;
};

// Reads the administrator password and shows the log-in modally. A database without its
// system row has no password: that ends the start-up with a message.
void showlogin(common::Program& program);

} // namespace vtr::admin
