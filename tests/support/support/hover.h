#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QWidget>

namespace vtr::test {

// The tooltip a user gets by resting the pointer on the middle of `widget`.
inline QString hovertip(QWidget& widget)
{
    const QPoint middle = widget.rect().center();
    QHelpEvent event(QEvent::ToolTip, middle, widget.mapToGlobal(middle));
    QApplication::sendEvent(&widget, &event);
    return widget.toolTip();
}

} // namespace vtr::test
