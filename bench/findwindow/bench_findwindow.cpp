// Times the find window over 100,000 references against the plain query that reads them
// (the floor), and one type-ahead step against a frame.
#include "common/frmfind.h"
#include "common/program.h"

#include "support/benchtable.h"
#include "support/demodatabase.h"
#include "support/scriptedplatform.h"

#include <QApplication>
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const bench::DemoDatabase database;
    test::ScriptedPlatform desk(QString::fromStdString(database.folder().string()));
    common::Program program(common::clientIdentity(), desk.platform());
    program.dbconn = database.open();

    std::printf("%lld tracking references, median of %d runs\n", database.records(), kRuns);
    std::printf("%-44s %13s %13s %8s %10s   %s\n", "operation", "find window", "floor", "ratio",
                "peak", "goal");

    const double query = bench::medianMs(kRuns, [&] {
        db::Statement s = program.dbconn.prepare(kQuery);
        std::size_t characters = 0;
        while (s.step())
            characters += s.column(0).toText().size();
        if (characters == 0)
            std::puts("no references");
    });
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
