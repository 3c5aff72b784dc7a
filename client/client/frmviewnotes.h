#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::client {

// Shows every note of a tracking record, oldest first, read-only.
class frmviewnotes : public QDialog
{
    Q_OBJECT

public:
    explicit frmviewnotes(common::Program& program, QWidget* parent = nullptr);

    // The record whose notes are shown.
    void recnum(const QString& number);

    QLineEdit* txtbox;
    QPlainTextEdit* txtnote;
    QPushButton* cmdexit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void shownotes();

    common::Program& program_;
};

} // namespace vtr::client
