/*
 * Chooses and applies the enable masks of a record bar. browsing picks one mask from a RecordMasks
 * set by record position and count. recordbarmasks builds the standard ten-button set once.
 * setbuttons copies a mask onto the button row one character at a time.
 */
#include "common/recordbar.h"

#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>

namespace vtr::common {

QString RecordMasks::browsing(int position, int count) const
{
    // Tested in this order, a later match winning.
    QString mask;
    if (position == 1 && position < count)
        mask = first;
    if (1 < position && position < count)
        mask = middle;
    if (position == count && position > 1)
        mask = last;
    // Worked cases: position 1 of 1 skips first and last, since each needs a second record, so
    // single wins. Position 0 of 0 gives none. Position 5 of 3 matches no test and returns empty.
    if (count == 1)
        mask = single;
    if (count == 0)
        mask = none;
    return mask;
}

const RecordMasks& recordbarmasks()
{
    static const RecordMasks masks{kEditingMask,
                                   QStringLiteral("1000011111"),
                                   QStringLiteral("1001111111"),
                                   QStringLiteral("1001110011"),
                                   QStringLiteral("1000010001"),
                                   QStringLiteral("1000000001")};
    return masks;
}

QString recordbarmask(int position, int count)
{
    return recordbarmasks().browsing(position, count);
}

void setbuttons(std::span<QPushButton* const> cmdbutton, QStringView mask)
{
    const QStringView states = mask.trimmed();
    const auto applied =
        std::min<std::size_t>(static_cast<std::size_t>(states.size()), cmdbutton.size());
    for (std::size_t i = 0; i < applied; ++i)
        cmdbutton[i]->setEnabled(states[static_cast<qsizetype>(i)] == u'1');
    QCoreApplication::processEvents();
}

} // namespace vtr::common
