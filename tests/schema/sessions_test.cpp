/*
 * Tests sessions and the record locks tied to them in a temporary file database. The session
 * helper begins a session for a login and then backdates its lastseen against the fixed kNow. The
 * locked helper marks a tracking row as held by a login and, when given a session, records the
 * lock against it with lockTaken. Holders are judged stale against cutoff, which staleCutoff
 * derives from kNow and the stale time in settings, so a cutoff must be taken after any change to
 * that setting.
 */
#include "db/connection.h"
#include "schema/clock.h"
#include "schema/sessions.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

using namespace vtr;
using namespace std::chrono_literals;

namespace {

// A fixed moment, 14 December 2026 at 09:14, so staleness in these tests never depends on the real
// clock.
const auto kNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + 9h + 14min;

struct Sessions : ::testing::Test
{
    test::TempDatabase database;
    db::Connection c = database.open();

    // With unseen set to 180s, lastseen becomes the utcText of 09:11:00 on that day.
    std::int64_t session(const std::string& login, std::chrono::seconds unseen)
    {
        const std::int64_t id = schema::beginSession(c, {login, "WS-12", 4242, "VTR Client"});
        c.execute("UPDATE sessions SET lastseen = ? WHERE session_id = ?",
                  {schema::utcText(kNow - unseen), id});
        return id;
    }

    // A record locked by `holder`; with `session`, the lock's row names it.
    void locked(std::int64_t record, const std::string& holder, std::optional<std::int64_t> session)
    {
        // ?1 serves as both the id and part of the reference, so record 10417 gets 'REF-10417'.
        // recstatus 1 marks the lock, and recuser names the holder.
        c.execute("INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
                  "noofimages, source_id, status, complete, editor, recstatus, recuser) VALUES "
                  "(?1, 'REF-' || ?1, 'D', 'U', 'P', 1, 1, 'Roughs', 0, 'E', 1, ?2)",
                  {record, holder});
        // Without a session only the tracking row shows the lock, the way a program that writes no
        // sessions leaves it.
        if (session)
            schema::lockTaken(c, record, *session);
    }

    bool isLocked(std::int64_t record) const
    {
        return c.scalar("SELECT recstatus FROM tracking WHERE tracking_id = ?", {record}).toInt() ==
               1;
    }

    std::string cutoff() const { return schema::staleCutoff(c, kNow); }
};

TEST_F(Sessions, AMarkIsStaleOnceUnseenForTheStaleTime)
{
    const struct
    {
        std::chrono::seconds unseen;
        bool stale;
    } cases[] = {{0s, false}, {179s, false}, {180s, true}, {181s, true}, {3600s, true}};
    for (const auto& each : cases) {
        // Distinct logins and record numbers keep each case's session and lock apart in the shared
        // database.
        const std::string login = "user" + std::to_string(each.unseen.count());
        const std::int64_t id = session(login, each.unseen);
        const std::int64_t record = 10000 + each.unseen.count();
        locked(record, login, id);

        const auto account = schema::accountHolder(c, login, cutoff());
        ASSERT_TRUE(account) << login;
        EXPECT_EQ(account->stale, each.stale) << login;
        EXPECT_EQ(account->session, id);
        EXPECT_EQ(account->workstation, "WS-12");
        const auto lock = schema::recordHolder(c, record, cutoff());
        ASSERT_TRUE(lock) << login;
        EXPECT_EQ(lock->stale, each.stale) << login;
        EXPECT_EQ(lock->lastseen, schema::utcText(kNow - each.unseen));
    }
}

TEST_F(Sessions, TheStaleTimeIsTheSettingsRow)
{
    session("jsmith", 31s);
    // The cutoff is read after the setting changes, so 31 seconds unseen is past the 30-second
    // stale time.
    c.execute("UPDATE settings SET value = '30' WHERE name = 'stalesessionseconds'");
    EXPECT_TRUE(schema::accountHolder(c, "jsmith", cutoff())->stale);
}

TEST_F(Sessions, MarksWithoutASessionRow)
{
    // An account marked by a program that writes no sessions has no holder: it may be running.
    EXPECT_FALSE(schema::accountHolder(c, "jsmith", cutoff()));
    locked(10001, "jsmith", std::nullopt);
    EXPECT_FALSE(schema::recordHolder(c, 10001, cutoff()));
    // A lock whose session row is gone has no program answering for it.
    const std::int64_t gone = session("akhan", 0s);
    locked(10002, "akhan", gone);
    // After the session ends the lock still shows, but it is stale and has no workstation to name.
    schema::endSession(c, gone);
    const auto lock = schema::recordHolder(c, 10002, cutoff());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->stale);
    EXPECT_EQ(lock->workstation, "");
}

TEST_F(Sessions, TakeOverReleasesOnlyWhatTheDeadSessionHeld)
{
    const std::int64_t dead = session("jsmith", 600s);
    const std::int64_t other = session("akhan", 0s);
    locked(10417, "jsmith", dead);
    locked(10418, "jsmith", dead);
    locked(10500, "jsmith", std::nullopt); // taken by a program without sessions
    locked(10600, "akhan", other);
    // This lock names the dead session but has akhan as recuser, so it is not jsmith's to release.
    locked(10700, "akhan", dead); // taken over by another user since: not this login's lock

    // Only the two locks held by both jsmith and the dead session are released, and they are
    // returned as their record numbers.
    EXPECT_EQ(schema::takeOverSession(c, dead, "jsmith", cutoff()),
              (std::vector<std::int64_t>{10417, 10418}));

    EXPECT_FALSE(isLocked(10417));
    EXPECT_FALSE(isLocked(10418));
    // This lock is left alone because it has no session row behind it.
    EXPECT_TRUE(isLocked(10500));
    EXPECT_TRUE(isLocked(10600));
    EXPECT_TRUE(isLocked(10700));
    EXPECT_FALSE(schema::accountHolder(c, "jsmith", cutoff()));
    // Every lock row naming the dead session is removed, including the one for 10700, yet 10700
    // itself stays locked.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM recordlocks WHERE session_id = ?", {dead}).toInt(), 0);
    // The same session cannot be taken over twice.
    EXPECT_FALSE(schema::takeOverSession(c, dead, "jsmith", cutoff()));
}

TEST_F(Sessions, ALiveSessionIsNeverTakenOverNorItsLockReleased)
{
    // Ten seconds unseen is well within the 180-second stale time.
    const std::int64_t live = session("jsmith", 10s);
    locked(10417, "jsmith", live);
    EXPECT_FALSE(schema::takeOverSession(c, live, "jsmith", cutoff()));
    EXPECT_FALSE(schema::releaseStaleLock(c, 10417, "jsmith", live, cutoff()));
    EXPECT_TRUE(isLocked(10417));
    EXPECT_TRUE(schema::accountHolder(c, "jsmith", cutoff()));
}

TEST_F(Sessions, AStaleLockIsReleasedOnlyWhileItsHolderIsUnchanged)
{
    const std::int64_t dead = session("jsmith", 600s);
    locked(10417, "jsmith", dead);
    // Release needs both the login in recuser and the session on the lock to match. A different
    // login or a different session id is refused, and the lock stays.
    EXPECT_FALSE(schema::releaseStaleLock(c, 10417, "akhan", dead, cutoff()));
    EXPECT_FALSE(schema::releaseStaleLock(c, 10417, "jsmith", dead + 1, cutoff()));
    EXPECT_TRUE(isLocked(10417));
    EXPECT_TRUE(schema::releaseStaleLock(c, 10417, "jsmith", dead, cutoff()));
    EXPECT_FALSE(isLocked(10417));
    EXPECT_FALSE(schema::recordHolder(c, 10417, cutoff()));
}

TEST_F(Sessions, TouchAndEndWorkOnTheSessionsOwnRow)
{
    const std::int64_t id = session("jsmith", 600s);
    const std::int64_t other = session("akhan", 600s);
    // Against the real clock, both long unseen.
    c.execute("UPDATE sessions SET lastseen = '2000-01-01 00:00:00'");
    // touchSession refreshes only its own row and leaves akhan's row stale.
    EXPECT_TRUE(schema::touchSession(c, id));
    EXPECT_FALSE(schema::accountHolder(c, "jsmith", schema::staleCutoff(c))->stale);
    EXPECT_TRUE(schema::accountHolder(c, "akhan", schema::staleCutoff(c))->stale);
    EXPECT_TRUE(schema::endSession(c, id));
    // Once the session has ended there is no row to touch or end, so both calls report false.
    EXPECT_FALSE(schema::touchSession(c, id));
    EXPECT_FALSE(schema::endSession(c, id));
    // The list holds only akhan's remaining session.
    EXPECT_EQ(schema::sessions(c, cutoff()).size(), 1U);
    EXPECT_EQ(schema::sessions(c, cutoff()).front().id, other);
}

} // namespace
