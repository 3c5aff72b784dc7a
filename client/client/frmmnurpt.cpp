/*
 * Builds the reports window: six picture buttons with captions, wired to Start Of Day, three
 * history reports, the overdue report and Exit. The three histories share one path: history()
 * opens the find window with its row's prompt and list query, then runs its row's report file on
 * the subject chosen. Start Of Day is the only report built in code, from the sod.rpt definition
 * and today's date, and it is shown through showreport.
 */
#include "client/frmmnurpt.h"

#include "client/runreport.h"

#include "common/command.h"
#include "common/frmfind.h"
#include "common/program.h"

#include "deskreports/startofday.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace vtr::client {

// One history report: the prompt for the find window, the query that fills its list, and the
// report file that is run on the choice.
struct frmmnurpt::History
{
    QString prompt;
    QString list;
    QString report;
};

const std::array<frmmnurpt::History, 3>& frmmnurpt::histories()
{
    // Row i is connected to cmdbutton[i + 1], so these rows must stay in the order Designer, Image
    // Supplier, Publication to match the buttons.
    static const std::array<History, 3> table{{
        {QStringLiteral("Please select a designer"),
         QStringLiteral("Select distinct designer COLLATE vtr_nocase From tracking order by "
                        "designer COLLATE vtr_nocase"),
         QStringLiteral("designerhist.rpt")},
        {QStringLiteral("Please select an image supplier "),
         QStringLiteral("Select name From source order by name COLLATE vtr_nocase"),
         QStringLiteral("imagehist.rpt")},
        {QStringLiteral("Please select a publication "),
         QStringLiteral("Select distinct publication COLLATE vtr_nocase From tracking order by "
                        "publication COLLATE vtr_nocase"),
         QStringLiteral("pubhist.rpt")},
    }};
    return table;
}

frmmnurpt::frmmnurpt(common::Program& program, QWidget* parent)
    : QDialog(parent, Qt::Window), program_(program)
{
    setWindowTitle(QStringLiteral("Reporting"));
    // Local to the constructor. label is the key under which the caption's QLabel is stored in
    // lblmenuinfo, and it can differ from the row index.
    struct Entry
    {
        int label;
        QString text;
        QStyle::StandardPixmap picture;
    };
    const std::array<Entry, 6> entries{{
        {0, QStringLiteral("&Start Of Day"), QStyle::SP_FileDialogContentsView},
        {1, QStringLiteral("&Designer History"), QStyle::SP_FileDialogDetailedView},
        {2, QStringLiteral("&Image Supplier History"), QStyle::SP_FileDialogInfoView},
        {3, QStringLiteral("&Publication History"), QStyle::SP_FileDialogListView},
        {4, QStringLiteral("&Overdue and expiring"), QStyle::SP_MessageBoxWarning},
        {6, QStringLiteral("E&xit"), QStyle::SP_DialogCloseButton},
    }};
    auto* layout = new QGridLayout(this);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        cmdbutton[i] = new QPushButton(this);
        cmdbutton[i]->setIcon(style()->standardIcon(entries[i].picture));
        cmdbutton[i]->setIconSize(QSize(32, 32));
        cmdbutton[i]->setAccessibleName(QString(entries[i].text).remove(u'&'));
        auto* label = new QLabel(entries[i].text, this);
        label->setBuddy(cmdbutton[i]);
        // Stored under the entry's label key, not under i, so the Exit caption on row 5 is found
        // at lblmenuinfo[6] and key 5 is absent.
        lblmenuinfo[entries[i].label] = label;
        layout->addWidget(cmdbutton[i], static_cast<int>(i), 0);
        layout->addWidget(label, static_cast<int>(i), 1);
    }
    // Button indices follow the entries order: 0 is Start Of Day, 1 to 3 are the histories, 4 is
    // the overdue report and 5 is Exit.
    connect(cmdbutton[0], &QPushButton::clicked, this, &frmmnurpt::startofday);
    // i is captured by value, so each button keeps its own history row.
    for (std::size_t i = 0; i < histories().size(); ++i)
        connect(cmdbutton[i + 1], &QPushButton::clicked, this,
                [this, i] { history(histories()[i]); });
    // Removals within the report's own default of days.
    connect(cmdbutton[4], &QPushButton::clicked, this,
            [this] { runreport(program_, this, QStringLiteral("overdue.rpt")); });
    // accept ends the dialog through done, which emits finished; the main menu reappears on that
    // signal.
    connect(cmdbutton[5], &QPushButton::clicked, this, &QDialog::accept);
}

void frmmnurpt::startofday()
{
    // The report is produced inside the callback given to showreport, from the definition that
    // reportfile names for sod.rpt and from the current date.
    showreport(program_, this, [this] {
        return deskreports::startofday(program_.dbconn,
                                       report::loadDefinition(reportfile(program_, u"sod.rpt"_s)),
                                       QDate::currentDate());
    });
}

void frmmnurpt::history(const History& history)
{
    QString chosen;
    // A command that fails, reported by runcommand returning false, runs no report.
    if (!common::runcommand(program_, this, [&] {
            chosen = common::showfind(program_, this, history.prompt, history.list);
        }))
        return;
    if (!chosen.isEmpty())
        runreport(program_, this, history.report, chosen);
}

} // namespace vtr::client
