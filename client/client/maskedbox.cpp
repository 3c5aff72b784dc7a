#include "client/maskedbox.h"

#include "client/trackingfields.h"

namespace vtr::client {

MaskEdBox::MaskEdBox(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    setMaxLength(10);
}

QString MaskEdBox::shown() const
{
    // text() drops the unfilled positions; what the box shows keeps them.
    return displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
}

void MaskEdBox::setshown(const QString& text)
{
    // Browsing sets every date box on every move; an unchanged one is left alone, as
    // setting a masked box re-lays its text out even when it is hidden.
    if (text == shown())
        return;
    if (text == kEmptyDate)
        clear();
    else
        setText(text);
}

} // namespace vtr::client
