#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::client {

// Lets the logged-in user set a new password. The box is masked and opens empty: the stored
// password is never shown.
class frmpwchange : public QDialog
{
    Q_OBJECT

public:
    // Opens the user's own row in the program's mainrs. Throws db::Error when it cannot.
    explicit frmpwchange(common::Program& program, QWidget* parent = nullptr);

    std::array<QLabel*, 2> lblinfo; // "Password", the confirmation line
    std::array<QLineEdit*, 1> txtlogin;
    QLabel* lblconfirm;                    // "Confirm Password"
    QLineEdit* txtconfirm;                 // the password again
    std::array<QPushButton*, 2> cmdbutton; // Update, Exit

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void update();

    common::Program& program_;
};

} // namespace vtr::client
