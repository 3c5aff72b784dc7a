#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// "System Information": takes the administrator password of a new database and writes the
// default content with it, once.
class frmsysdefaults : public QDialog
{
    Q_OBJECT

public:
    // Opens the program's shared record set on the system row. Throws db::Error.
    explicit frmsysdefaults(common::Program& program, QWidget* parent = nullptr);

    QLabel* lblinfo;                       // "Administrator Password"
    QLineEdit* txtinfo;                    // the password
    QLabel* lblconfirm;                    // "Confirm Password"
    QLineEdit* txtconfirm;                 // the password again
    std::array<QPushButton*, 2> cmdbutton; // Save, Exit

    void done(int result) override;

private:
    void save();

    common::Program& program_;
};

} // namespace vtr::admin
