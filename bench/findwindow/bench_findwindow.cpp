// Times the find window over every tracking reference against the plain query that reads them
// (the floor), and each type-ahead step of a reference typed a key at a time, and of each first
// digit after its letters, against a frame.
#include "common/frmfind.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"
#include "support/plaindatabase.h"

#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRuns = 7;
constexpr double kFrameMs = 16.0;
const char* const kQuery = "SELECT reference FROM tracking ORDER BY tracking_ID";
constexpr std::string_view kGoal = "< 100 ms, <= 3x of 100k";

// The reference `position` entries into the list, in list order: read, so that the same place
// in the list is typed whatever the demo's size.
QString referenceAt(const db::Connection& c, std::int64_t position)
{
    return QString::fromStdString(
        c.scalar(std::string(kQuery) + " LIMIT 1 OFFSET ?", {position}).toText());
}

// Types `text` into the search box a key at a time, as a user does, each key timed until the
// list has jumped and is painted; the box starts empty. `where` names the place in the list.
void typeAhead(common::frmfind& find, const std::string& where, const QString& text)
{
    find.txtfind->clear();
    QCoreApplication::processEvents();
    const bench::Steps steps = bench::measureSteps(static_cast<int>(text.size()), [&](int key) {
        find.txtfind->insert(text.at(key));
        QCoreApplication::processEvents();
    });
    std::printf("typed %s: \"%s\", the worst key ending \"%s\"\n", where.c_str(),
                text.toStdString().c_str(), text.left(steps.worstStep + 1).toStdString().c_str());
    row("type-ahead " + where + ": median key", steps.median, kFrameMs, kGoal);
    row("type-ahead " + where + ": worst key", steps.worst, kFrameMs, kGoal);
}

// Types each first digit after the letters of a reference, the box holding the letters before
// each: the keys that jump farthest, to the first of many references that begin so.
void typeEachFirstDigit(common::frmfind& find, const QString& letters)
{
    const auto typedLetters = [&] {
        find.txtfind->setText(letters);
        QCoreApplication::processEvents();
    };
    typedLetters();
    const bench::Steps steps = bench::measureSteps(
        9,
        [&](int digit) {
            find.txtfind->insert(QString::number(digit + 1));
            QCoreApplication::processEvents();
        },
        typedLetters);
    std::printf("typed \"%s\" and each digit 1-9, the worst \"%s%d\"\n",
                letters.toStdString().c_str(), letters.toStdString().c_str(), steps.worstStep + 1);
    row("type-ahead, first digit: median key", steps.median, kFrameMs, kGoal);
    row("type-ahead, first digit: worst key", steps.worst, kFrameMs, kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    bench::BenchDesk desk;
    common::Program& program = desk.program;
    const long long records = desk.database.records();

    std::printf("%lld tracking references, median of %d runs\n", records, kRuns);
    bench::heading("find window");

    const bench::PlainDatabase plain(desk.database);
    const double query = bench::medianMs(kRuns, [&] { plain.run(kQuery); });
    const bench::Timing ready = measure(kRuns, [&] {
        common::frmfind find(program);
        find.recordsource(QString::fromLatin1(kQuery));
        find.show();
        QCoreApplication::processEvents(); // laid out and painted
    });
    row("window filled and shown", ready, query, kGoal);

    common::frmfind find(program);
    find.recordsource(QString::fromLatin1(kQuery));
    find.show();
    QCoreApplication::processEvents();
    // Typed in lower case: the search ignores letter case.
    typeAhead(find, "near the end",
              referenceAt(program.dbconn, std::max<std::int64_t>(records - 10, 0)).toLower());
    typeAhead(find, "in the middle", referenceAt(program.dbconn, records / 2).toLower());
    const QString reference = referenceAt(program.dbconn, 0).toLower();
    typeEachFirstDigit(find, reference.left(reference.indexOf(u'/') + 1));
    std::printf("\n%s\n", find.lblcount->text().toStdString().c_str());
    return 0;
}
