#include "common/textarea.h"

#include <QTextCursor>

namespace vtr::common {

TextArea::TextArea(int maxlength, QWidget* parent) : QPlainTextEdit(parent), maxlength_(maxlength)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TextArea::keepwithin);
}

void TextArea::keepwithin()
{
    const int excess = toPlainText().size() - maxlength_;
    if (excess <= 0)
        return;
    // The characters just before the cursor are the ones typed or pasted last.
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    cursor.setPosition(end >= excess ? end - excess : maxlength_);
    cursor.setPosition(end >= excess ? end : maxlength_ + excess, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace vtr::common
