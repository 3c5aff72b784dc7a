/*
 * Keeps a session's "last seen" fresh on a timer. The constructor picks the interval from the
 * database's stale time and starts the timer. Each tick calls touch, which writes through
 * schema::touchSession and stops the timer once that reports the row gone.
 */
#include "client/sessionkeeper.h"

#include "common/program.h"

#include "schema/sessions.h"
#include "schema/version.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace vtr::client {

namespace {

constexpr std::chrono::milliseconds kInterval = std::chrono::seconds(30);

} // namespace

SessionKeeper::SessionKeeper(common::Program& program, QObject* parent)
    : QObject(parent), program_(program)
{
    // Without a session the timer is never connected or started, so touch is never called by it.
    if (!program_.session)
        return;
    try {
        // A stale time of 60 s gives 20 s, below the 30 s cap; 120 s gives 40 s, so 30 s is used.
        const auto third = std::chrono::duration_cast<std::chrono::milliseconds>(
            schema::staleAfter(program_.dbconn) / 3);
        timer_.setInterval(std::min(kInterval, third));
    } catch (const std::exception& e) {
        qWarning("The stale time could not be read (%s); \"last seen\" is written every 30 s",
                 e.what());
        timer_.setInterval(kInterval);
    }
    connect(&timer_, &QTimer::timeout, this, &SessionKeeper::touch);
    timer_.start();
}

std::chrono::milliseconds SessionKeeper::interval() const
{
    return timer_.intervalAsDuration();
}

void SessionKeeper::touch()
{
    // Also skipped when the connection is closed.
    if (!program_.session || !program_.dbconn.isOpen() || program_.dbconn.inTransaction())
        return;
    try {
        if (!schema::touchSession(program_.dbconn, *program_.session))
            timer_.stop();
    } catch (const std::exception& e) {
        qWarning("\"Last seen\" could not be written: %s", e.what());
    }
}

} // namespace vtr::client
