#pragma once

#include <QColor>
#include <QStringView>

class QWidget;

// Browsing and editing modes of a data window's fields, the required-field check, and the
// administrator's character rules.
//
// A control's field class is the first character of its dynamic property "tag": "1" optional,
// "2" required, "3" required and filled only through a picker; anything else leaves the
// control alone. The routines handle text boxes (QLineEdit, QPlainTextEdit, QTextEdit),
// drop-down lists (QComboBox) and masked date boxes (a QLineEdit with an input mask);
// every other kind of control is never touched.

namespace vtr::common {

inline constexpr char kTagProperty[] = "tag";

enum class FieldClass { None, Optional, Required, Picker };

FieldClass fieldclass(const QWidget& control);

struct FieldColours
{
    QColor optional = Qt::white;  // class 1 while editing
    QColor required = Qt::yellow; // classes 2 and 3 while editing
    QColor browsing;
};

// Browsing in the system's window-frame colour.
FieldColours clientFieldColours();
// Browsing in pure green.
FieldColours administratorFieldColours();

// lock = true: every managed control of `window` becomes read-only in the browsing colour;
// false: editable in its class's colour, except that class 3 stays read-only.
void setfieldmodes(QWidget& window, bool lock, const FieldColours& colours);

// Makes one text box or drop-down list read-only in the browsing colour, whatever its class:
// a read-out, or a key that never changes once saved.
void showreadonly(QWidget& control, const FieldColours& colours);

class MessageBoxes;

// True when every required text box and drop-down list of `window` holds more than blanks;
// otherwise reports the first empty one ("Data Error"), gives it the focus, and returns false.
bool checkrequired(QWidget& window, MessageBoxes& messages);

// Letters A-Z and a-z, digits, blank, "-", "(" and ")". Every rule accepts the empty text.
bool validname(QStringView text);
// Letters A-Z and a-z and digits.
bool validalnum(QStringView text);
// Digits, "(", ")" and blank.
bool validphone(QStringView text);

} // namespace vtr::common
