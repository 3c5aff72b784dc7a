#include "common/recordbar.h"

#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>

namespace vtr::common {

QString recordbarmask(int position, int count)
{
    if (position == 1 && position < count)
        return QStringLiteral("1000011111");
    if (1 < position && position < count)
        return QStringLiteral("1001111111");
    if (position == count && position > 1)
        return QStringLiteral("1001110011");
    if (count == 1)
        return QStringLiteral("1000010001");
    if (count == 0)
        return QStringLiteral("1000000001");
    return {};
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
