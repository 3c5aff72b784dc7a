#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vtr::common {

class Program;

// The licence agreement, shown on the first run of an installation. Anything but
// "I Agree" clears the program's startok.
class frmfirstrun : public QDialog
{
    Q_OBJECT

public:
    explicit frmfirstrun(Program& program, QWidget* parent = nullptr);

    QPlainTextEdit* txtEULA;
    QPushButton* cmdEULAYes;
    QPushButton* cmdEULANo;

    void reject() override;

private:
    void loadAgreement();

    Program& program_;
};

} // namespace vtr::common
