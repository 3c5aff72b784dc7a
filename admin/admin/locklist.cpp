/*
 * Shows the locks a client left behind, one row at a time, and releases them. The rows come from
 * kind_.query and are opened as the program's shared main record set. RecordForm binds the four
 * boxes to kind_'s columns and moves through the rows with buttons 0, 1, 3 and 4. On a file that
 * keeps sessions, extra read-only boxes show the session behind the current row and are refilled
 * each time RecordForm emits positionshown. Unlock, after a Yes, clears the row's lock and holder
 * columns in one transaction and then reads the list again. Closing the window releases the shared
 * record set.
 */
#include "admin/locklist.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/program.h"

#include "values/stored.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

namespace {

const common::RecordMasks kMasks{{},
                                 QStringLiteral("001111"),
                                 QStringLiteral("111111"),
                                 QStringLiteral("111001"),
                                 QStringLiteral("001001"),
                                 QStringLiteral("000001")};

} // namespace

// sessions_ is read once here, so a window already open keeps the layout it was built with.
LockList::LockList(common::Program& program, LockKind kind, QWidget* parent)
    : QWidget(parent), lblreccount(new QLabel(this)),
      cmdrefresh(new QPushButton(QStringLiteral("Refresh"), this)), program_(program),
      kind_(std::move(kind)), sessions_(program.keepssessions())
{
    setWindowTitle(kind_.title);
    // Each kind_.fields entry pairs a column with a label: second is the caption here, and first
    // is the column bound below.
    for (std::size_t i = 0; i < txtbox.size(); ++i) {
        lblinfo[i] = new QLabel(kind_.fields[i].second, this);
        txtbox[i] = new QLineEdit(this);
        txtbox[i]->setProperty(common::kTagProperty, QStringLiteral("2"));
    }
    const std::array<const char*, 6> captions{"|<", "<", "&Unlock", ">", ">|", "E&xit"};
    for (std::size_t i = 0; i < cmdbutton.size(); ++i)
        cmdbutton[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buildLayout();
    // The session boxes are added after buildLayout because addsessionbox places them in layout_
    // below the four fields. With a workstation box they fill rows 4 to 7 (Workstation, Since,
    // Last Seen, Program); without it they fill rows 4 to 6. Either way they stay above the record
    // count on row 8.
    if (sessions_) {
        if (kind_.sessionWorkstation)
            addsessionbox(QStringLiteral("Workstation"));
        for (const QString& label :
             {QStringLiteral("Since"), QStringLiteral("Last Seen"), QStringLiteral("Program")})
            addsessionbox(label);
    }

    // This throws db::Error before any RecordForm exists. Unlock (2) and Exit (5) are left out of
    // the navigation buttons and are connected by hand below.
    program.mainrs = db::Recordset::open(program.dbconn, kind_.query);
    form_ = new common::RecordForm(*this, program,
                                   {cmdbutton, {0, 1, 3, 4}, lblreccount, kMasks, kind_.counter});
    for (std::size_t i = 0; i < txtbox.size(); ++i)
        form_->bind(txtbox[i], kind_.fields[i].first);
    // This is connected before the record set is handed over, so every position shown from then on
    // refills the session boxes.
    if (sessions_)
        connect(form_, &common::RecordForm::positionshown, this, &LockList::showsession);
    form_->setrecordset(*program.mainrs);

    connect(cmdbutton[2], &QPushButton::clicked, this, &LockList::unlock);
    connect(cmdbutton[5], &QPushButton::clicked, this, &LockList::close);
    connect(cmdrefresh, &QPushButton::clicked, this, &LockList::refresh);
}

void LockList::buildLayout()
{
    layout_ = new QGridLayout(this);
    for (std::size_t i = 0; i < txtbox.size(); ++i) {
        layout_->addWidget(lblinfo[i], static_cast<int>(i), 0);
        layout_->addWidget(txtbox[i], static_cast<int>(i), 1);
    }
    layout_->addWidget(lblreccount, 8, 0, 1, 2);
    auto* bar = new QHBoxLayout;
    for (QPushButton* button : cmdbutton)
        bar->addWidget(button);
    bar->addWidget(cmdrefresh);
    layout_->addLayout(bar, 9, 0, 1, 2);
}

void LockList::addsessionbox(const QString& label)
{
    auto* box = new QLineEdit(this);
    box->setReadOnly(true);
    const int row = static_cast<int>(txtbox.size() + txtsession.size());
    layout_->addWidget(new QLabel(label, this), row, 0);
    layout_->addWidget(box, row, 1);
    txtsession.push_back(box);
}

// The boxes are cleared first, so that a row with no current record, or no holder, never shows the
// previous row's session.
void LockList::showsession()
{
    for (QLineEdit* box : txtsession)
        box->clear();
    const db::Recordset& rs = form_->recordset();
    if (rs.recordCount() == 0 || rs.bof() || rs.eof() || rs.isDeleted())
        return;
    common::runcommand(program_, this, [this, &rs] {
        const std::optional<schema::Holder> holder =
            kind_.holder(program_.dbconn, rs, schema::staleCutoff(program_.dbconn));
        if (!holder)
            return;
        // The order matches the boxes: since, last seen, then whether the program answers against
        // the cutoff. The workstation is put in front only when its box exists, so shown has 4 or
        // 3 entries, as many as txtsession.
        QStringList shown{values::localclock(holder->since), values::localclock(holder->lastseen),
                          holder->stale ? QStringLiteral("not responding")
                                        : QStringLiteral("responding")};
        if (kind_.sessionWorkstation)
            shown.prepend(QString::fromStdString(holder->workstation));
        for (std::size_t i = 0; i < txtsession.size(); ++i)
            txtsession[i]->setText(shown[static_cast<qsizetype>(i)]);
    });
}

// Anything but Yes leaves the row untouched.
void LockList::unlock()
{
    const auto answer =
        program_.message(this, {kind_.questionTitle, common::MessageIcon::None, kind_.question,
                                QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    common::runcommand(program_, this, [this] {
        db::Recordset& rs = form_->recordset();
        rs.setField(kind_.lockColumn, 0);
        rs.setField(kind_.holderColumn, "");
        // The row's update and, with sessions, the forgetting of its session rows commit together
        // or not at all. On failure the pending field changes are cancelled, the list is reread,
        // and the error is rethrown for runcommand.
        try {
            db::Transaction transaction(program_.dbconn);
            rs.update();
            if (sessions_)
                kind_.forget(program_.dbconn, rs);
            transaction.commit();
        } catch (...) {
            // Changed meanwhile: the list is read again so it shows the locks as they are.
            rs.cancelUpdate();
            reread();
            throw;
        }
        reread();
    });
}

void LockList::refresh()
{
    common::runcommand(program_, this, [this] { reread(); });
}

// A requery alone does not refresh the boxes; showposition redraws them, and with sessions the
// positionshown connection refills the session boxes too.
void LockList::reread()
{
    form_->recordset().requery();
    form_->showposition();
}

void LockList::closeEvent(QCloseEvent* event)
{
    // This drops the program's shared record set that the constructor opened.
    program_.mainrs.reset();
    QWidget::closeEvent(event);
}

} // namespace vtr::admin
