#pragma once

#include <QLineEdit>

namespace vtr::client {

// A date box: the mask "##/##/####" with the prompt "_", read as the empty pattern
// "  /  /    " when it holds no date. A line edit with an input mask, so the field-mode routines
// treat it as a date box: disabled while browsing, never reported as a required field.
// Alt+Down opens a calendar that puts the picked date into the box.
class MaskEdBox : public QLineEdit
{
public:
    explicit MaskEdBox(QWidget* parent = nullptr);

    // What the box shows, blanks in the positions not filled.
    QString shown() const;
    // Shows a dd/MM/yyyy date, or nothing for the empty pattern.
    void setshown(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void opencalendar();
};

} // namespace vtr::client
