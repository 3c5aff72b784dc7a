/*
 * Maintains the one-column lookup lists. lookuplists holds each list's window settings, and the
 * caller passes them in through addtitle, addfieldname, addmaxlength and recordsource after
 * construction. The constructor builds the widgets and a RecordForm that drives the buttons and
 * the record counter. recordsource must run before the window is used, since it opens the record
 * set that the form, the duplicate check and closeEvent all work on. Add, Save and Cancel each run
 * inside runcommand and then put focus back on the Add button.
 */
#include "admin/frmsingleitem.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/program.h"
#include "common/recordform.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

using common::MessageIcon;

namespace {

// Passed to RecordForm together with the counter texts; nothing else in this file reads them.
const common::RecordMasks kMasks{QStringLiteral("01100000"), QStringLiteral("10000111"),
                                 QStringLiteral("10011111"), QStringLiteral("10011001"),
                                 QStringLiteral("10000001"), QStringLiteral("10000001")};

const common::CounterTexts kCounter{QStringLiteral("Record %1 of %2"),
                                    QStringLiteral("There are no records set up"),
                                    QStringLiteral("Adding new record")};

} // namespace

// Built once on the first call and shared after that. Max lengths are kept as text and turned into
// numbers by addmaxlength, so "45" gives a 45-character limit. Each query reads one column in
// vtr_nocase order, and recordsource binds that column as the list's value.
const std::array<LookupList, 10>& lookuplists()
{
    static const std::array<LookupList, 10> lists{{
        {"Target Entry", "Target", "45",
         "SELECT target FROM targetranges ORDER BY target COLLATE vtr_nocase"},
        {"Designer Entry", "Designer", "30",
         "SELECT designer FROM designer ORDER BY designer COLLATE vtr_nocase"},
        {"Editor Entry", "Editor", "30",
         "SELECT editor FROM editor ORDER BY editor COLLATE vtr_nocase"},
        {"Graphic Type Entry", "Type", "30",
         "SELECT type FROM graphictype ORDER BY type COLLATE vtr_nocase"},
        {"Passed to Entry", "Passed to", "30",
         "SELECT passedto FROM passed ORDER BY passedto COLLATE vtr_nocase"},
        {"Publication Entry", "Publication", "45",
         "SELECT publication FROM publication ORDER BY publication COLLATE vtr_nocase"},
        {"Status Entry", "Status", "25",
         "SELECT status FROM trackingstatus ORDER BY status COLLATE vtr_nocase"},
        {"Rights Entry", "Rights", "45",
         "SELECT rights FROM rights ORDER BY rights COLLATE vtr_nocase"},
        {"Usage Entry", "Usage", "30",
         "SELECT usages FROM usages ORDER BY usages COLLATE vtr_nocase"},
        {"Web Type Entry", "Webtype", "30",
         "SELECT webtype FROM webtype ORDER BY webtype COLLATE vtr_nocase"},
    }};
    return lists;
}

frmsingleitem::frmsingleitem(common::Program& program, QWidget* parent)
    : QWidget(parent), lblfield(new QLabel(this)), txtbox(new QLineEdit(this)),
      lblreccount(new QLabel(this)), program_(program)
{
    // Tag "2" is the one askpassword in frmusers gives boxes that must be filled, so checkrequired
    // in saveitem refuses an empty value.
    txtbox->setProperty(common::kTagProperty, QStringLiteral("2"));
    const std::array<const char*, 8> captions{"&Add", "&Save", "&Cancel", "|<",
                                              "<",    ">",     ">|",      "&Exit"};
    for (std::size_t i = 0; i < cmdbutton.size(); ++i)
        cmdbutton[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buildLayout();
    // Created after the buttons and layout exist, because it is given the button array. Indices 3
    // to 6 are the four move buttons, which get no handler in this file.
    form_ = new common::RecordForm(*this, program,
                                   {cmdbutton, {3, 4, 5, 6}, lblreccount, kMasks, kCounter});

    connect(cmdbutton[0], &QPushButton::clicked, this, &frmsingleitem::additem);
    connect(cmdbutton[1], &QPushButton::clicked, this, &frmsingleitem::saveitem);
    connect(cmdbutton[2], &QPushButton::clicked, this, &frmsingleitem::cancelitem);
    connect(cmdbutton[7], &QPushButton::clicked, this, &frmsingleitem::close);
}

void frmsingleitem::buildLayout()
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(lblfield, 0, 0);
    layout->addWidget(txtbox, 0, 1);
    layout->addWidget(lblreccount, 1, 0, 1, 2);
    auto* bar = new QHBoxLayout;
    for (QPushButton* button : cmdbutton)
        bar->addWidget(button);
    layout->addLayout(bar, 2, 0, 1, 2);
}

void frmsingleitem::addtitle(const QString& title)
{
    setWindowTitle(title);
}

void frmsingleitem::addfieldname(const QString& name)
{
    lblfield->setText(name);
    // For example, "Designer" also makes the Add button read "&Add Designer", with Alt+A still as
    // its shortcut.
    cmdbutton[0]->setText(QStringLiteral("&Add ") + name);
}

void frmsingleitem::addmaxlength(const QString& length)
{
    txtbox->setMaxLength(length.toInt());
}

void frmsingleitem::recordsource(const QString& sql)
{
    // The window keeps its own record set rather than the program's shared one. The form and the
    // duplicate check both work on it, so this must run before any button is used.
    rs_ = db::Recordset::open(program_.dbconn, sql.toStdString());
    // Whatever the list's column is called, the box shows the first.
    form_->bind(txtbox, rs_->columnNames().front());
    form_->setrecordset(*rs_);
    cmdbutton[0]->setFocus();
}

void frmsingleitem::additem()
{
    common::runcommand(program_, this, [this] {
        form_->addnew();
        txtbox->setFocus();
    });
}

bool frmsingleitem::inuse() const
{
    // Letter case aside for every letter, so "roughs" is Roughs again and "école" École.
    db::Recordset copy = rs_->clone();
    // The clone has its own position, so searching it from the first row leaves the form's current
    // record where it is. The result is true when any row's first column matches the typed text.
    copy.moveFirst();
    return copy.find(rs_->columnNames().front(), txtbox->text().toStdString());
}

void frmsingleitem::saveitem()
{
    common::runcommand(program_, this, [this] {
        // The order matters: an empty box is refused first, then a value already in the list, and
        // only then is the row written.
        if (!common::checkrequired(*this, program_.platform().messages))
            return;
        if (inuse()) {
            program_.message(this, {QStringLiteral("Data Error"), MessageIcon::Exclamation,
                                    txtbox->text() + QStringLiteral(" is already in use")});
            return;
        }
        form_->save();
        cmdbutton[0]->setFocus();
    });
}

void frmsingleitem::cancelitem()
{
    common::runcommand(program_, this, [this] {
        form_->cancel();
        cmdbutton[0]->setFocus();
    });
}

void frmsingleitem::closeEvent(QCloseEvent* event)
{
    // When the form refuses, the event is ignored and the window stays open with its record set
    // intact.
    if (!form_->mayclose()) {
        event->ignore();
        return;
    }
    // Releases the window's own record set before the widget closes.
    rs_.reset();
    QWidget::closeEvent(event);
}

} // namespace vtr::admin
