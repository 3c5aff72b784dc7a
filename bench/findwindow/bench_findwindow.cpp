// Times the find window over 100,000 references against the plain query that reads them
// (the floor), and one type-ahead step against a frame.
#include "common/frmfind.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"
#include "support/plaindatabase.h"

#include <QLineEdit>
#include <QListView>

#include <cstdio>

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRuns = 7;
const char* const kQuery = "SELECT reference FROM tracking ORDER BY tracking_ID";

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    bench::BenchDesk desk;
    common::Program& program = desk.program;

    std::printf("%lld tracking references, median of %d runs\n", desk.database.records(), kRuns);
    bench::heading("find window");

    const bench::PlainDatabase plain(desk.database);
    const double query = bench::medianMs(kRuns, [&] { plain.run(kQuery); });
    const bench::Timing ready = measure(kRuns, [&] {
        common::frmfind find(program);
        find.recordsource(QString::fromLatin1(kQuery));
        find.show();
        QCoreApplication::processEvents(); // laid out and painted
    });
    row("window filled and shown", ready, query, "<= 3x (plain query)");

    common::frmfind find(program);
    find.recordsource(QString::fromLatin1(kQuery));
    find.show();
    QCoreApplication::processEvents();
    int step = 0;
    const bench::Timing typeAhead = measure(kRuns, [&] {
        // Each step looks for an entry near the end of the list.
        find.txtfind->setText(QStringLiteral("pd/1099%1").arg(90 + step++ % 9));
    });
    row("one type-ahead step", typeAhead, 16.0, "< 1 frame (16 ms)");
    return 0;
}
