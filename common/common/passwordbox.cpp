/*
 * Builds the second, confirming password box beside an existing one and checks the typed pair
 * before it is stored. makeconfirmbox makes the widgets, and passwordfault judges their text.
 */
#include "common/passwordbox.h"

#include "common/fieldmodes.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace vtr::common {

ConfirmBox makeconfirmbox(QWidget& parent, const QLineEdit& password)
{
    // Both widgets are children of `parent`, which owns and deletes them.
    auto* box = new QLineEdit(&parent);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(password.maxLength());
    // Copies the field's tag, so the confirm box is handled as the same field class.
    box->setProperty(kTagProperty, password.property(kTagProperty));
    auto* label = new QLabel(QStringLiteral("Confirm Password"), &parent);
    label->setBuddy(box);
    return {label, box};
}

std::optional<Message> passwordfault(const QLineEdit& password, const QLineEdit& confirm,
                                     const Message& blank)
{
    const QString typed = password.text();
    // The mismatch test comes first, so a differing pair is reported as a mismatch even when both
    // are blank.
    if (typed != confirm.text())
        return Message{QStringLiteral("Data Error"), MessageIcon::Exclamation,
                       QStringLiteral("The two passwords you have entered do not match")};
    // all_of is true for an empty range, so both "" and "   " get `blank`, while " a" passes.
    if (std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c == QLatin1Char(' '); }))
        return blank;
    return std::nullopt;
}

} // namespace vtr::common
