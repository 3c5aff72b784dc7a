#include "common/showvalue.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace vtr::common {

namespace {

const QString kFilterName = QStringLiteral("vtrShownFromStart");
// QLineEdit keeps this much room either side of its text.
constexpr int kLineEditMargin = 2;

int textwidth(const QWidget& box, const QString& text)
{
    return box.fontMetrics().horizontalAdvance(text);
}

bool fits(const QLineEdit& box)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    const QRect room = box.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &box)
                           .marginsRemoved(box.textMargins());
    return textwidth(box, box.displayText()) <= room.width() - 2 * kLineEditMargin;
}

bool fits(const QComboBox& list)
{
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.frame = list.hasFrame();
    const QRect room = list.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &list);
    return textwidth(list, list.currentText()) <= room.width();
}

QString wholevalue(const QWidget& box)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&box))
        return fits(*line) ? QString() : line->text();
    const auto& list = static_cast<const QComboBox&>(box);
    return fits(list) ? QString() : list.currentText();
}

bool selectsall(const QFocusEvent& focus)
{
    return focus.reason() == Qt::TabFocusReason || focus.reason() == Qt::BacktabFocusReason ||
           focus.reason() == Qt::ShortcutFocusReason;
}

// Keeps a filled box read from its start. The tooltip is decided when it is asked for, not
// when the box is filled: the box may be resized in between, and measuring every box on every
// move of a record window costs the move.
class ShownFromStart final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto& box = static_cast<QWidget&>(*watched);
        if (event->type() == QEvent::ToolTip)
            box.setToolTip(wholevalue(box));
        else if (event->type() == QEvent::FocusIn)
            keepstart(box, static_cast<const QFocusEvent&>(*event));
        return false;
    }

private:
    // A read-only box reached by the keyboard (or left focused when the button that had the
    // focus is disabled, as on Save) selects its whole value with the cursor at the start,
    // where the line edit would put it at the end and show only the end.
    static void keepstart(QWidget& box, const QFocusEvent& focus)
    {
        auto* line = qobject_cast<QLineEdit*>(&box);
        if (line != nullptr && line->isReadOnly() && selectsall(focus) && !line->hasSelectedText())
            line->setSelection(line->text().size(), -line->text().size());
    }
};

void keepshownfromstart(QWidget& box)
{
    if (box.findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* filter = new ShownFromStart(&box);
    filter->setObjectName(kFilterName);
    box.installEventFilter(filter);
}

} // namespace

void showvalue(QLineEdit& box, const QString& text)
{
    // A typing limit never cuts what the program shows: an amount is longer shown than typed.
    if (box.maxLength() < text.size())
        box.setMaxLength(text.size());
    // Setting a box lays its text out again even when it is not seen.
    if (box.text() != text)
        box.setText(text);
    // Moving the cursor tells the input method, even when it does not move.
    if (box.cursorPosition() != 0)
        box.setCursorPosition(0);
    keepshownfromstart(box);
}

void showvalue(QComboBox& list)
{
    // The pointer over an editable list is over its line edit.
    if (QLineEdit* line = list.lineEdit()) {
        line->setCursorPosition(0);
        keepshownfromstart(*line);
    } else {
        keepshownfromstart(list);
    }
}

} // namespace vtr::common
