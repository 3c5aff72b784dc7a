// One client running start of day RUNS times for DAY on FILE; it fails when a report
// shows other rows than the records dated that day.
// usage: client_sodstation FILE KEY SOD_RPT DAY RUNS RECORD...
#include "deskreports/startofday.h"

#include "db/connection.h"

#include <QCoreApplication>
#include <QStringList>

#include <iostream>

using namespace vtr;

namespace {

int stationRuns(const QStringList& args)
{
    db::Connection c =
        db::Connection::open(db::Location::parse(args[1].toStdString()), args[2].toStdString());
    const report::Definition sod = report::loadDefinition(args[3].toStdString());
    const QDate day = QDate::fromString(args[4], Qt::ISODate);
    const QStringList expected = args.mid(6);
    for (int run = 0; run < args[5].toInt(); ++run) {
        const report::Report report = deskreports::startofday(c, sod, day);
        QStringList shown;
        for (const QStringList& row : report.mainTable().rows)
            shown.append(row[1]); // tracking_id
        shown.sort();
        if (shown != expected) {
            std::cerr << "run " << run << " showed " << shown.join(u' ').toStdString() << '\n';
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 6) {
        std::cerr << "usage: client_sodstation FILE KEY SOD_RPT DAY RUNS RECORD...\n";
        return 2;
    }
    try {
        return stationRuns(args);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
