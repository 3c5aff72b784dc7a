/*
 * Builds a desk program on its own copy of the demo database: for a file database it first writes
 * the key file into the folder, then writes the database's ini line and opens from it. If no
 * connection results, it throws with the location and the last recorded message box.
 */
#include "support/benchdesk.h"

#include "db/key.h"

#include <fstream>
#include <stdexcept>

namespace vtr::bench {

namespace {

// The desk reads its key beside it, as an installation does; a server needs none.
void installKey(const DemoDatabase& database)
{
    if (database.engine() == db::Engine::File)
        std::ofstream(db::keyFile(database.folder())) << database.key() << '\n';
}

} // namespace

// Members are initialised in declaration order, so `database` exists before `desktop` takes its
// folder.
BenchDesk::BenchDesk()
    : desktop(QString::fromStdString(database.folder().string())),
      program(common::clientIdentity(), desktop.platform())
{
    installKey(database);
    QString line = QString::fromStdString(database.iniLine());
    program.writeini(line);
    program.openfromini();
    if (!program.dbconn.isOpen()) {
        const auto& shown = desktop.messages.shown();
        throw std::runtime_error(
            "The desk did not open " + database.location().describe() +
            (shown.empty() ? std::string() : ": " + test::describe(shown.back()).toStdString()));
    }
}

} // namespace vtr::bench
