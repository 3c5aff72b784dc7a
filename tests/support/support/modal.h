#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

namespace vtr::test {

// Runs `action` once on the next modal window that opens while it lives, so a test can
// answer a window shown with exec(). Set QTEST_FUNCTION_TIMEOUT so that a window nobody
// answers fails the test instead of hanging it.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget&)> action);
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool answered() const { return answered_; }

private:
    void poll();

    std::function<void(QWidget&)> action_;
    QPointer<QWidget> before_;
    QTimer timer_;
    bool answered_ = false;
};

} // namespace vtr::test
