#include "client/listfield.h"

#include "client/trackingfields.h"

namespace vtr::client {

ListField::ListField(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void ListField::setentries(const QStringList& entries)
{
    clear();
    extra_ = -1;
    indexof_.clear();
    addItems(entries);
    for (int i = 0; i < entries.size(); ++i) {
        if (!indexof_.contains(entries[i]))
            indexof_.insert(entries[i], i);
    }
}

void ListField::showvalue(const QString& value)
{
    if (extra_ >= 0) {
        removeItem(extra_);
        extra_ = -1;
    }
    const QString shown = value.isEmpty() ? kBlankEntry : value;
    const auto found = indexof_.constFind(shown);
    int index = found != indexof_.cend() ? *found : -1;
    if (index < 0) {
        addItem(shown);
        index = extra_ = count() - 1;
    }
    setCurrentIndex(index);
}

} // namespace vtr::client
