/*
 * Polls every 10 ms for a visible modal widget other than the one active at construction, then
 * stops polling and runs the action once on it.
 */
#include "support/modal.h"

#include <QApplication>
#include <QWidget>

namespace vtr::test {

ModalAnswer::ModalAnswer(std::function<void(QWidget&)> action)
    : action_(std::move(action)), before_(QApplication::activeModalWidget())
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
    timer_.start();
}

void ModalAnswer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == before_.data() || !modal->isVisible())
        return;
    // Stopping first means a modal that stays open is not answered again.
    timer_.stop();
    answered_ = true;
    action_(*modal);
}

} // namespace vtr::test
