/*
 * Adds one note to a tracking record. The caller fills the record box through recnum. save parses
 * that number, writes the note and a history event in one transaction, commits, disables Save and
 * emits notesaved. runcommand wraps this work, so any exception ends it before the commit.
 */
#include "client/frmaddnote.h"

#include "client/notes.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/history.h"
#include "common/program.h"
#include "common/textarea.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace vtr::client {

frmaddnote::frmaddnote(common::Program& program, QWidget* parent)
    : QDialog(parent), txtbox(new QLineEdit(this)), txtnote(new common::TextArea(254, this)),
      cmdsave(new QPushButton(QStringLiteral("&Save"), this)),
      cmdexit(new QPushButton(QStringLiteral("&Exit"), this)), program_(program)
{
    setWindowTitle(QStringLiteral("Add a note"));
    // Required, and read-only while the note is typed: the record is the caller's.
    txtbox->setProperty(common::kTagProperty, QStringLiteral("3"));
    txtbox->setFocusPolicy(Qt::NoFocus);
    txtnote->setProperty(common::kTagProperty, QStringLiteral("1"));
    // With autoDefault off, neither button becomes the dialog's default when it takes focus.
    cmdsave->setAutoDefault(false);
    cmdexit->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Record"), txtbox);
    fields->addRow(QStringLiteral("Note"), txtnote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdsave);
    buttons->addWidget(cmdexit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(cmdsave, &QPushButton::clicked, this, &frmaddnote::save);
    connect(cmdexit, &QPushButton::clicked, this, &frmaddnote::accept);
}

void frmaddnote::recnum(const QString& number)
{
    txtbox->setText(number);
}

void frmaddnote::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    common::setfieldmodes(*this, false, program_.identity().colours);
    txtnote->setFocus();
}

void frmaddnote::save()
{
    // An empty note is ignored without a message.
    if (txtnote->toPlainText().isEmpty())
        return;
    common::runcommand(program_, this, [this] {
        bool isnumber = false;
        // Text such as "12a" fails to parse and throws, so nothing is written.
        const qlonglong record = txtbox->text().toLongLong(&isnumber);
        if (!isnumber)
            throw std::invalid_argument("The record number " + txtbox->text().toStdString() +
                                        " is not a number");
        // The note and its history event are committed together, or neither is.
        db::Transaction transaction(program_.dbconn);
        addnote(program_.dbconn, record, program_.currentuser, txtnote->toPlainText(),
                QDateTime::currentDateTime());
        common::recordevent(program_, "tracking", std::to_string(record),
                            schema::history::kNoteAdded);
        transaction.commit();
        // With Save disabled, a second press cannot add the same note twice.
        cmdsave->setEnabled(false);
        cmdexit->setFocus();
        emit notesaved();
    });
}

} // namespace vtr::client
