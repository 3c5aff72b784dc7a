// Times the client's "last seen" write, and the look-ups that tell a live mark from a stale
// one, on the demo database of 100,000 records with a desk's worth of sessions and record
// locks. The goal for the write is under 5 ms.
#include "client/sessionkeeper.h"

#include "schema/sessions.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"
#include "support/plaindatabase.h"

#include <cstdio>
#include <string>

using namespace vtr;
using bench::measure;
using bench::medianMs;
using bench::row;

namespace {

constexpr int kOtherSessions = 40;

// Other stations logged in, each editing a record.
void otherStations(db::Connection& c)
{
    db::Transaction transaction(c);
    for (int i = 0; i < kOtherSessions; ++i) {
        const std::int64_t session = schema::beginSession(
            c, {"user" + std::to_string(i), "WS-" + std::to_string(i), 1000 + i, "VTR Client"});
        schema::lockTaken(c, 10001 + i * 97, session);
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    bench::BenchDesk desk;
    common::Program& program = desk.program;
    const std::string user = desk.database.user();
    otherStations(program.dbconn);
    program.session = schema::beginSession(program.dbconn, {user, "BENCH", 1, "VTR Client"});
    const bench::PlainDatabase plain(desk.database);

    std::printf("median of runs on %lld records; the floor is a one-row update\n",
                desk.database.records());
    bench::heading("client");

    client::SessionKeeper keeper(program);
    const double floor =
        medianMs(201, [&] { plain.run("UPDATE sysinfo SET nextagent = nextagent"); });
    row("\"last seen\" write", measure(201, [&] { keeper.touch(); }), floor, "< 5 ms");

    const std::string cutoff = schema::staleCutoff(program.dbconn);
    const double read = medianMs(201, [&] { plain.run("SELECT count(*) FROM sysinfo"); });
    row("is an account's mark live",
        measure(201, [&] { schema::accountHolder(program.dbconn, "user7", cutoff); }), read);
    row("is a record's lock live",
        measure(201, [&] { schema::recordHolder(program.dbconn, 10001 + 7 * 97, cutoff); }), read);
    return 0;
}
