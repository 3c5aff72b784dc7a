#include "client/listfield.h"

#include "client/trackingfields.h"

namespace vtr::client {

ListField::ListField(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void ListField::showvalue(const QString& value)
{
    if (extra_ >= 0) {
        removeItem(extra_);
        extra_ = -1;
    }
    const QString shown = value.isEmpty() ? kBlankEntry : value;
    int index = findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        addItem(shown);
        index = extra_ = count() - 1;
    }
    setCurrentIndex(index);
}

} // namespace vtr::client
