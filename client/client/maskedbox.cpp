#include "client/maskedbox.h"

#include "client/trackingfields.h"

#include <QCalendarWidget>
#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vtr::client {

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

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

void MaskEdBox::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // A mask takes digits only from its first blank on: typed after a click further in, they
    // would be dropped or land at the end.
    if (event->button() == Qt::LeftButton && shown() == kEmptyDate)
        setCursorPosition(0);
}

void MaskEdBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier && !isReadOnly()) {
        opencalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MaskEdBox::opencalendar()
{
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    const QDate shownDate = QDate::fromString(shown(), kDateFormat);
    calendar->setSelectedDate(shownDate.isValid() ? shownDate : QDate::currentDate());
    const auto choose = [this, calendar](QDate date) {
        setText(date.toString(kDateFormat));
        calendar->close();
    };
    connect(calendar, &QCalendarWidget::activated, calendar, choose);
    connect(calendar, &QCalendarWidget::clicked, calendar, choose);
    calendar->move(mapToGlobal(rect().bottomLeft()));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace vtr::client
