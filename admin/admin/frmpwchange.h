#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// "Change Administrator Password". The box opens empty: the stored password is a hash and is
// never shown. The new password counts from the next log-in.
class frmpwchange : public QWidget
{
    Q_OBJECT

public:
    // Opens the program's shared record set on the system row. Throws db::Error.
    explicit frmpwchange(common::Program& program, QWidget* parent = nullptr);

    std::array<QLabel*, 2> lblinfo; // 0 "Password", 1 the confirmation line
    std::array<QLineEdit*, 1> txtlogin;
    QLabel* lblconfirm;                    // "Confirm Password"
    QLineEdit* txtconfirm;                 // the password again
    std::array<QPushButton*, 2> cmdbutton; // Update, Exit

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void update();

    common::Program& program_;
};

} // namespace vtr::admin
