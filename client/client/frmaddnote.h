#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
class TextArea;
} // namespace vtr::common

namespace vtr::client {

// Adds one note to a tracking record: after a save only Exit remains. The record box is
// filled by the caller and cannot be changed here.
class frmaddnote : public QDialog
{
    Q_OBJECT

public:
    explicit frmaddnote(common::Program& program, QWidget* parent = nullptr);

    // The record the note belongs to.
    void recnum(const QString& number);

    QLineEdit* txtbox;
    common::TextArea* txtnote;
    QPushButton* cmdsave;
    QPushButton* cmdexit;

signals:
    void notesaved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void save();

    common::Program& program_;
};

} // namespace vtr::client
