// Times the find window over 100,000 references against the plain query that reads them
// (the floor), and one type-ahead step against a frame.
#include "common/frmfind.h"
#include "common/program.h"

#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 100000;
constexpr int kRuns = 7;
const char* const kQuery = "SELECT reference FROM tracking ORDER BY tracking_ID";

double medianMs(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
    return times[kRuns / 2];
}

void fill(const db::Connection& c)
{
    db::Transaction transaction(c);
    db::Statement insert =
        c.prepare("INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
                  "noofimages, source_id, status, complete, editor) "
                  "VALUES (?, ?, 'Designer', 'ann', 'Publication', 3, 70001, 'Ordered', 0, "
                  "'Editor')");
    for (int i = 0; i < kRecords; ++i) {
        insert.reset();
        insert.bindAll({10001 + i, "REF" + std::to_string(i * 7919 % kRecords)});
        insert.step();
    }
    transaction.commit();
}

void row(const char* operation, double ours, double floor, const char* goal)
{
    std::printf("%-44s %10.3f ms %10.3f ms %7.2fx   %s\n", operation, ours, floor, ours / floor,
                goal);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const test::TempDatabase database;
    test::ScriptedPlatform desk(QString::fromStdString(database.folder().string()));
    common::Program program(common::clientIdentity(), desk.platform());
    program.dbconn = database.open();
    fill(program.dbconn);

    std::printf("%d tracking references, median of %d runs\n", kRecords, kRuns);
    std::printf("%-44s %13s %13s %8s   %s\n", "operation", "find window", "floor", "ratio", "goal");

    const double query = medianMs([&] {
        db::Statement s = program.dbconn.prepare(kQuery);
        std::size_t characters = 0;
        while (s.step())
            characters += s.column(0).toText().size();
        if (characters == 0)
            std::puts("no references");
    });
    const double ready = medianMs([&] {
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
    const double typeAhead = medianMs([&] {
        // Each step looks for an entry near the end of the list.
        find.txtfind->setText(QStringLiteral("ref%1").arg(99990 + step++ % 9));
    });
    row("one type-ahead step", typeAhead, 16.0, "< 1 frame (16 ms)");
    return 0;
}
