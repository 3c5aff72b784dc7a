/*
 * Fills and shows a drop-down that takes no typed text. setentries loads the entries and builds a
 * lookup from each text to its first index. showvalue selects a value through that lookup; a value
 * not found is appended as one extra entry, which is removed again on the next call. sizeHint
 * works out the width from the minimum contents length and the icon, not from the entries.
 */
#include "client/listfield.h"

#include "client/trackingfields.h"

#include "common/showvalue.h"
#include <QStyleOptionComboBox>
#include <QtMath>

#include <algorithm>

namespace vtr::client {

ListField::ListField(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

QSize ListField::sizeHint() const
{
    constexpr int kIconGap = 4;
    constexpr int kLeastTextHeight = 14;
    constexpr int kTextMargin = 2;
    const QFontMetrics& metrics = fontMetrics();
    const QSize icon = iconSize();
    // Text height is at least 14 pixels plus a 2-pixel margin: a font 12.3 high rounds up to 13,
    // is raised to 14 and gives 16.
    const int textheight =
        std::max(qCeil(QFontMetricsF(metrics).height()), kLeastTextHeight) + kTextMargin;
    const QSize contents(minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('X')) +
                             icon.width() + kIconGap,
                         std::max(textheight, icon.height() + kTextMargin));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize ListField::minimumSizeHint() const
{
    return sizeHint();
}

void ListField::setentries(const QStringList& entries)
{
    clear();
    // clear has already removed any extra entry, so only its index is forgotten here.
    extra_ = -1;
    indexof_.clear();
    addItems(entries);
    for (int i = 0; i < entries.size(); ++i) {
        // A repeated text keeps only its first index, so showing it selects its first occurrence.
        if (!indexof_.contains(entries[i]))
            indexof_.insert(entries[i], i);
    }
}

void ListField::showvalue(const QString& value)
{
    // The old extra entry goes first, so at most one exists and every index in indexof_, all below
    // it, stays valid.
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
    common::showvalue(*this);
}

} // namespace vtr::client
