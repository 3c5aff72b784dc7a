/*
 * User maintenance. A RecordForm browses the program's shared userinfo record set in vtr_nocase
 * login order; it is bound to login, the two name boxes and a hidden status box, and it signals
 * each shown position to showstatus. The password box is not bound: saveuser hashes a typed
 * password into the record before the form saves, and an edited account with both boxes empty
 * keeps its stored hash. The status label, the Disable/Enable button and the session line follow
 * the current record's status. togglestatus writes a status change at once, together with its
 * history.
 */
#include "admin/frmusers.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/frmhistory.h"
#include "common/history.h"
#include "common/passwordbox.h"
#include "common/program.h"
#include "common/recordform.h"

#include "auth/password.h"
#include "schema/sessions.h"
#include "values/stored.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

using common::MessageIcon;
namespace recordbar = common::recordbar;

namespace {

// In status, 1 marks an account as logged in and 2 as deactivated; adduser starts new accounts at
// 0, which the window shows as Active.
constexpr int kLoggedIn = 1;
constexpr int kDeactivated = 2;

// The first mask is the shared editing mask; all six go to RecordForm together with the counter
// texts.
const common::RecordMasks kMasks{common::kEditingMask,         QStringLiteral("1000011111"),
                                 QStringLiteral("1001111111"), QStringLiteral("1001110011"),
                                 QStringLiteral("1000010011"), QStringLiteral("1000000001")};

const common::CounterTexts kCounter{QStringLiteral("User %1 of %2"),
                                    QStringLiteral("There are no users set up"),
                                    QStringLiteral("Adding new a user")};

// Sets only the Window role, which a label paints only because the constructor turns on its
// auto-filled background.
void paintBackground(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

} // namespace

frmusers::frmusers(common::Program& program, QWidget* parent)
    : QWidget(parent), lblstatus(new QLabel(this)), lblsession(new QLabel(this)),
      lblreccount(new QLabel(this)), cmdhistory(new QPushButton(QStringLiteral("History"), this)),
      program_(program), sessions_(program.keepssessions())
{
    setWindowTitle(QStringLiteral("User Maintenance"));
    // All five boxes take at most 15 characters, the hidden status box included.
    for (QLineEdit*& box : txtbox) {
        box = new QLineEdit(this);
        box->setMaxLength(15);
    }
    // Login, first name, last name and password start with tag "2"; askpassword changes the
    // password's tag later.
    for (std::size_t i = 0; i < 4; ++i)
        txtbox[i]->setProperty(common::kTagProperty, QStringLiteral("2"));
    txtbox[3]->setEchoMode(QLineEdit::Password);
    // Stays hidden; it only gives the form a bound field for status.
    txtbox[4]->hide();
    const common::ConfirmBox confirm = common::makeconfirmbox(*this, *txtbox[3]);
    lblconfirm = confirm.label;
    txtconfirm = confirm.box;
    // Without this, the colour that paintBackground sets would not show on the label.
    lblstatus->setAutoFillBackground(true);
    const std::array<const char*, 10> captions{"&Add User", "&Save", "&Cancel", "|<",      "<",
                                               "&Edit",     ">",     ">|",      "Disable", "E&xit"};
    for (std::size_t i = 0; i < cmdbutton.size(); ++i)
        cmdbutton[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buildLayout();

    // Opened before the form is built, and kept in program.mainrs until closeEvent resets it.
    program.mainrs = db::Recordset::open(
        program.dbconn, "Select * From userinfo ORDER BY login COLLATE vtr_nocase");
    form_ = new common::RecordForm(
        *this, program, {cmdbutton, common::kRecordBarMoves, lblreccount, kMasks, kCounter});
    form_->bind(txtbox[0], "login");
    form_->bind(txtbox[1], "first_name");
    form_->bind(txtbox[2], "last_name");
    form_->bind(txtbox[4], "status");
    // Connected before setrecordset, so every position the form shows from then on updates the
    // status and session lines.
    connect(form_, &common::RecordForm::positionshown, this, &frmusers::showstatus);
    form_->setrecordset(*program.mainrs);
    cmdbutton[recordbar::kNew]->setFocus();

    connect(cmdbutton[recordbar::kNew], &QPushButton::clicked, this, &frmusers::adduser);
    connect(cmdbutton[recordbar::kSave], &QPushButton::clicked, this, &frmusers::saveuser);
    connect(cmdbutton[recordbar::kCancel], &QPushButton::clicked, this, &frmusers::canceluser);
    connect(cmdbutton[recordbar::kEdit], &QPushButton::clicked, this, &frmusers::edituser);
    // The button at kFind serves as the Disable/Enable toggle, and showstatus sets its caption.
    connect(cmdbutton[recordbar::kFind], &QPushButton::clicked, this, &frmusers::togglestatus);
    connect(cmdbutton[recordbar::kExit], &QPushButton::clicked, this, &frmusers::close);
    connect(cmdhistory, &QPushButton::clicked, this, &frmusers::viewhistory);
}

void frmusers::buildLayout()
{
    auto* layout = new QGridLayout(this);
    const std::array<const char*, 4> labels{"Login", "First Name", "Last Name", "Password"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int row = static_cast<int>(i);
        layout->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), row, 0);
        layout->addWidget(txtbox[i], row, 1);
    }
    layout->addWidget(lblconfirm, 4, 0);
    layout->addWidget(txtconfirm, 4, 1);
    layout->addWidget(lblstatus, 0, 2);
    layout->addWidget(lblsession, 1, 2);
    layout->addWidget(lblreccount, 5, 0, 1, 3);
    auto* bar = new QHBoxLayout;
    for (QPushButton* button : cmdbutton)
        bar->addWidget(button);
    bar->addWidget(cmdhistory);
    layout->addLayout(bar, 6, 0, 1, 3);
}

void frmusers::showstatus()
{
    // Clears both password boxes at every position shown, so a typed password is never carried
    // over to another account, and makes the password required again.
    txtbox[3]->clear();
    txtconfirm->clear();
    lblsession->clear();
    askpassword(true);
    db::Recordset& rs = form_->recordset();
    const bool onrecord = rs.recordCount() > 0 && !rs.bof() && !rs.eof();
    // History needs a current, undeleted row and a history author from the program.
    cmdhistory->setEnabled(onrecord && !rs.isDeleted() && program_.historyauthor().has_value());
    if (!onrecord) {
        lblstatus->clear();
        paintBackground(*lblstatus, palette().color(QPalette::Button));
        return;
    }
    // Only 2 reads as Deactivated. Both 0 and 1 show Active, so a logged-in account shows Active
    // with its session line below.
    const bool deactivated = rs.field("status").toInt() == kDeactivated;
    lblstatus->setText(deactivated ? QStringLiteral("Deactivated") : QStringLiteral("Active"));
    paintBackground(*lblstatus,
                    deactivated ? QColor(255, 0, 0) : palette().color(QPalette::Button));
    cmdbutton[recordbar::kFind]->setText(deactivated ? QStringLiteral("Enable")
                                                     : QStringLiteral("Disable"));
    showsession();
}

void frmusers::showsession()
{
    const db::Recordset& rs = form_->recordset();
    // Skipped when the program keeps no sessions or the account is not marked logged in, leaving
    // lblsession as showstatus cleared it.
    if (!sessions_ || rs.field("status").toInt() != kLoggedIn)
        return;
    common::runcommand(program_, this, [this, &rs] {
        const std::optional<schema::Holder> session = schema::accountHolder(
            program_.dbconn, rs.field("login").toText(), schema::staleCutoff(program_.dbconn));
        // When no session is found, the line shows the workstation stored on the account, with no
        // time.
        if (!session) {
            lblsession->setText(QStringLiteral("Logged in on %1")
                                    .arg(QString::fromStdString(rs.field("workstation").toText())));
            return;
        }
        // A stale session reads "Logged in on" with its workstation, then "since" with its start
        // in local clock time, then ", not responding".
        lblsession->setText(
            QStringLiteral("Logged in on %1 since %2%3")
                .arg(QString::fromStdString(session->workstation),
                     values::localclock(session->since),
                     session->stale ? QStringLiteral(", not responding") : QString()));
    });
}

void frmusers::viewhistory()
{
    const QString login = txtbox[0]->text();
    // The typed login is passed twice: as text, and as the key of the userinfo row whose history
    // is shown.
    common::showhistory(program_, this, login, "userinfo", login.toStdString());
}

void frmusers::askpassword(bool required)
{
    // An existing account keeps its password unless a new one is typed.
    const QString tag = required ? QStringLiteral("2") : QStringLiteral("1");
    // checkrequired in valid refuses empty boxes tagged "2", so tag "1" lets both password boxes
    // stay empty when editing.
    txtbox[3]->setProperty(common::kTagProperty, tag);
    txtconfirm->setProperty(common::kTagProperty, tag);
    txtbox[3]->setPlaceholderText(required ? QString()
                                           : QStringLiteral("Leave empty to keep the password"));
}

void frmusers::adduser()
{
    common::runcommand(program_, this, [this] {
        askpassword(true);
        // New accounts start at status 0: neither logged in nor deactivated.
        form_->addnew({{"status", 0}});
        cmdhistory->setEnabled(false);
        lblstatus->clear();
        lblsession->clear();
        paintBackground(*lblstatus, palette().color(QPalette::Button));
        txtbox[0]->setFocus();
    });
}

void frmusers::edituser()
{
    askpassword(false);
    form_->edit({txtbox[0]});
    // History stays off while editing, as it does while adding.
    cmdhistory->setEnabled(false);
    txtbox[1]->setFocus();
}

bool frmusers::valid()
{
    if (!common::checkrequired(*this, program_.platform().messages))
        return false;
    const QString login = txtbox[0]->text();
    // The duplicate check runs only when adding; the validalnum check below runs for adding and
    // editing alike.
    if (form_->state() == common::RecordForm::State::Adding) {
        // Letter case aside, so SMITH and smith are one ID.
        const bool used =
            program_.dbconn
                .scalar("SELECT count(*) FROM userinfo WHERE login = ? COLLATE vtr_nocase",
                        {login.toStdString()})
                .toInt() > 0;
        // Focus moves to the login box before the result is known, so it is there whether or not
        // the message appears.
        txtbox[0]->setFocus();
        if (used) {
            program_.message(this, {QStringLiteral("Data error"), MessageIcon::Information,
                                    QStringLiteral("The login ID you have selected is already "
                                                   "being used")});
            return false;
        }
    }
    if (!common::validalnum(login)) {
        program_.message(this, {QStringLiteral("Data error"), MessageIcon::Information,
                                QStringLiteral("The login ID you have selected is not valid, "
                                               "please read the manual for more information")});
        txtbox[0]->setFocus();
        return false;
    }
    return true;
}

bool frmusers::validpassword()
{
    // For example, editing with both boxes empty keeps the password. Typing only in the confirm
    // box, or adding with both boxes empty, goes on to passwordfault, which returns the message to
    // show.
    const bool keep = form_->state() != common::RecordForm::State::Adding &&
                      txtbox[3]->text().isEmpty() && txtconfirm->text().isEmpty();
    if (keep)
        return true;
    const auto fault =
        common::passwordfault(*txtbox[3], *txtconfirm,
                              {QStringLiteral("Data Error"), MessageIcon::Exclamation,
                               QStringLiteral("The password cannot be blank")});
    if (!fault)
        return true;
    program_.message(this, *fault);
    txtbox[3]->setFocus();
    return false;
}

void frmusers::saveuser()
{
    common::runcommand(program_, this, [this] {
        if (!valid() || !validpassword())
            return;
        const QString password = txtbox[3]->text();
        // Only a typed password is hashed and stored, so an unchanged password leaves the stored
        // hash untouched.
        if (!password.isEmpty())
            form_->recordset().setField("password", auth::hashPassword(password.toStdString()));
        // Validation and hashing come before save, so a refused entry writes nothing.
        form_->save();
        cmdbutton[recordbar::kNew]->setFocus();
    });
}

void frmusers::canceluser()
{
    common::runcommand(program_, this, [this] {
        form_->cancel();
        cmdbutton[recordbar::kNew]->setFocus();
    });
}

void frmusers::togglestatus()
{
    common::runcommand(program_, this, [this] {
        db::Recordset& rs = form_->recordset();
        // 2 becomes 0 and any other status becomes 2, so disabling a logged-in account (1) also
        // drops its logged-in mark.
        rs.setField("status", rs.field("status").toInt() == kDeactivated ? 0 : kDeactivated);
        try {
            // The change is written at once, together with its history, without going through
            // Save.
            common::updatewithhistory(program_, rs);
        } catch (...) {
            // Show the account as it is now; the message says why nothing changed.
            rs.cancelUpdate();
            rs.refresh();
            form_->showposition();
            // Rethrown after the display is restored, so runcommand still receives the error.
            throw;
        }
        // Redraws the record so the label, its colour and the button caption follow the new
        // status.
        form_->showposition();
    });
}

void frmusers::closeEvent(QCloseEvent* event)
{
    // When the form refuses, the event is ignored and the window stays open.
    if (!form_->mayclose()) {
        event->ignore();
        return;
    }
    // Releases the shared record set opened in the constructor before the widget closes.
    program_.mainrs.reset();
    QWidget::closeEvent(event);
}

} // namespace vtr::admin
