#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace vtr::common {
class Program;
}

namespace vtr::client {

// Writes the program's "last seen" while it runs, so that other stations can tell a live
// session from one whose program died. Does nothing on a file without sessions.
class SessionKeeper : public QObject
{
    Q_OBJECT

public:
    // The stale time is read once: the interval is 30 s, or a third of a shorter stale time
    // so a live session never looks stale.
    explicit SessionKeeper(common::Program& program, QObject* parent = nullptr);

    std::chrono::milliseconds interval() const;
    // One "last seen" write. Skipped while a save holds its transaction open on the connection
    // (a window's event loop may run inside it); a failure is left for the next tick and for
    // the next command the user gives, which reports it, rather than interrupting whatever the
    // user is doing. When the row is gone (taken over, or released by the administrator) the
    // writes stop.
    void touch();

private:
    common::Program& program_;
    QTimer timer_;
};

} // namespace vtr::client
