#include "support/benchdesk.h"

namespace vtr::bench {

BenchDesk::BenchDesk()
    : desktop(QString::fromStdString(database.folder().string())),
      program(common::clientIdentity(), desktop.platform())
{
    program.dbconn = database.open();
}

} // namespace vtr::bench
