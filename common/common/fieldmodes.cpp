/*
 * Puts the tagged controls of a data window into browsing or editing mode, checks required fields,
 * and applies the character rules. setfieldmodes walks every descendant widget. It classifies each
 * one by its tag with fieldclass and by widget type with kindOf, then locks it through setLocked
 * and colours it through paint. A date box is disabled instead of locked. A drop-down list's lock
 * lives in a dynamic property, which a ComboLock filter installed on the first lock reads on every
 * event. checkrequired reuses the same classification and reads text through textOf.
 */
#include "common/fieldmodes.h"

#include "common/platform.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace vtr::common {

namespace {

// This property both flags the lock and marks a combo box that already has its filter: while it is
// invalid, no filter has been installed.
constexpr char kLockedProperty[] = "vtrLocked";

enum class ControlKind { TextBox, DropDown, DateBox, Other };

ControlKind kindOf(const QWidget& control)
{
    // Any line edit with an input mask counts as a date box, whatever the mask is.
    if (const auto* line = qobject_cast<const QLineEdit*>(&control))
        return line->inputMask().isEmpty() ? ControlKind::TextBox : ControlKind::DateBox;
    if (qobject_cast<const QPlainTextEdit*>(&control) || qobject_cast<const QTextEdit*>(&control))
        return ControlKind::TextBox;
    if (qobject_cast<const QComboBox*>(&control))
        return ControlKind::DropDown;
    return ControlKind::Other;
}

// A locked drop-down list keeps its text readable and selectable but takes no choice.
class ComboLock final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter stays installed once added, so unlocking only flips the property and events
        // then pass through.
        if (!watched->property(kLockedProperty).toBool())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // Swallowing clicks and the wheel keeps the list from opening or changing its choice.
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Every other key is swallowed, but Tab and Backtab still move the focus out of the
            // locked list.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return false;
        }
    }
};

void setLocked(QWidget& control, bool locked)
{
    if (auto* line = qobject_cast<QLineEdit*>(&control)) {
        line->setReadOnly(locked);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&control)) {
        plain->setReadOnly(locked);
    } else if (auto* rich = qobject_cast<QTextEdit*>(&control)) {
        rich->setReadOnly(locked);
    } else if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        // The filter is installed only on the first call; the combo box is its parent and deletes
        // it along with itself.
        if (!combo->property(kLockedProperty).isValid())
            combo->installEventFilter(new ComboLock(combo));
        combo->setProperty(kLockedProperty, locked);
        // An editable combo box also has its own line edit made read-only, so typing cannot change
        // the text.
        if (combo->lineEdit() != nullptr)
            combo->lineEdit()->setReadOnly(locked);
    }
}

void paint(QWidget& control, const QColor& colour)
{
    QPalette palette = control.palette();
    const ControlKind kind = kindOf(control);
    // A closed drop-down list paints its face with the button colour.
    const bool dropdown = kind == ControlKind::DropDown;
    // A browsing date box is disabled, and the style's disabled text is grey: it keeps the
    // enabled text colour so that the date stays readable on the browsing colour.
    const bool datebox = kind == ControlKind::DateBox;
    // The active text colour is read before the palette changes, so a date box keeps the colour it
    // had while enabled.
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    // Setting a palette restyles the control: windows that browse record after record
    // call this for every field on every move.
    if (palette.color(QPalette::Base) == colour &&
        (!dropdown || palette.color(QPalette::Button) == colour) &&
        (!datebox || palette.color(QPalette::Disabled, QPalette::Text) == text))
        return;
    palette.setColor(QPalette::Base, colour);
    if (dropdown)
        palette.setColor(QPalette::Button, colour);
    if (datebox)
        palette.setColor(QPalette::Disabled, QPalette::Text, text);
    control.setPalette(palette);
}

QColor editingColour(FieldClass fieldClass, const FieldColours& colours)
{
    // Required and Picker both take the required colour; None never reaches here because
    // setfieldmodes skips it.
    return fieldClass == FieldClass::Optional ? colours.optional : colours.required;
}

QString textOf(const QWidget& control)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&control))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&control))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(&control))
        return rich->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return combo->currentText();
    return {};
}

bool isBlankOnly(const QString& text)
{
    // Only the plain space counts as blank, and empty text counts too, so "" and "   " both fail
    // the required check, while a tab does not.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); });
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII is accepted, so accented or other non-Latin letters fail validname and
    // validalnum.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

template <typename Allowed> bool onlyAllowed(QStringView text, Allowed allowed)
{
    return std::all_of(text.cbegin(), text.cend(), allowed);
}

} // namespace

FieldClass fieldclass(const QWidget& control)
{
    // Only the first character of the tag decides the class, e.g. "2x" is Required and "9" or ""
    // is None.
    const QString tag = control.property(kTagProperty).toString();
    if (tag.isEmpty())
        return FieldClass::None;
    switch (tag.front().unicode()) {
    case u'1':
        return FieldClass::Optional;
    case u'2':
        return FieldClass::Required;
    case u'3':
        return FieldClass::Picker;
    default:
        return FieldClass::None;
    }
}

FieldColours clientFieldColours()
{
    // Client browsing takes the application's active window colour at the time of the call, not a
    // fixed colour.
    return {Qt::white, Qt::yellow,
            QApplication::palette().color(QPalette::Active, QPalette::Window)};
}

FieldColours administratorFieldColours()
{
    return {Qt::white, Qt::yellow, QColor(0, 255, 0)};
}

void setfieldmodes(QWidget& window, bool lock, const FieldColours& colours)
{
    // findChildren is recursive, so controls inside nested group boxes and frames are reached too.
    const auto controls = window.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const FieldClass fieldClass = fieldclass(*control);
        if (fieldClass == FieldClass::None)
            continue;
        const QColor colour = lock ? colours.browsing : editingColour(fieldClass, colours);
        switch (kindOf(*control)) {
        case ControlKind::TextBox:
        case ControlKind::DropDown:
            // A Picker field stays locked even while editing, since it is filled only through its
            // picker.
            setLocked(*control, lock || fieldClass == FieldClass::Picker);
            paint(*control, colour);
            break;
        case ControlKind::DateBox:
            // A date box is disabled rather than made read-only; paint keeps its disabled text
            // readable.
            control->setEnabled(!lock);
            paint(*control, colour);
            break;
        case ControlKind::Other:
            break;
        }
    }
}

void showreadonly(QWidget& control, const FieldColours& colours)
{
    // The kind is not checked here: a control that setLocked ignores is still painted.
    setLocked(control, true);
    paint(control, colours.browsing);
}

bool checkrequired(QWidget& window, MessageBoxes& messages)
{
    const auto controls = window.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const FieldClass fieldClass = fieldclass(*control);
        const ControlKind kind = kindOf(*control);
        const bool required =
            fieldClass == FieldClass::Required || fieldClass == FieldClass::Picker;
        // Date boxes and other controls are never checked, even when tagged as required.
        const bool checked = kind == ControlKind::TextBox || kind == ControlKind::DropDown;
        // The first blank control in findChildren order is reported; the rest are not examined.
        if (required && checked && isBlankOnly(textOf(*control))) {
            messages.show(&window, {QStringLiteral("Data Error"), MessageIcon::Exclamation,
                                    QStringLiteral("You have not completed all required fields")});
            // The focus moves to the blank control so that the user can fill it in straight away.
            control->setFocus();
            return false;
        }
    }
    return true;
}

bool validname(QStringView text)
{
    // Every rule accepts empty text, because all_of is true over no characters.
    return onlyAllowed(text, [](QChar c) {
        return isAsciiLetterOrDigit(c) || c == u' ' || c == u'-' || c == u'(' || c == u')';
    });
}

bool validalnum(QStringView text)
{
    return onlyAllowed(text, isAsciiLetterOrDigit);
}

bool validphone(QStringView text)
{
    return onlyAllowed(text, [](QChar c) {
        // Only ASCII digits count; "+", "-" and "." are refused.
        return (c >= u'0' && c <= u'9') || c == u'(' || c == u')' || c == u' ';
    });
}

} // namespace vtr::common
