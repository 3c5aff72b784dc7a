/*
 * A read-only dialog that lists the notes of one tracking record. The caller sets the record
 * number with recnum before showing it; showEvent then sets the field modes and loads the notes
 * through runcommand. What notestext returns is appended to the text the note box already holds.
 */
#include "client/frmviewnotes.h"

#include "client/notes.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/program.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtr::client {

frmviewnotes::frmviewnotes(common::Program& program, QWidget* parent)
    : QDialog(parent), txtbox(new QLineEdit(this)), txtnote(new QPlainTextEdit(this)),
      cmdexit(new QPushButton(QStringLiteral("&Exit"), this)), program_(program)
{
    setWindowTitle(QStringLiteral("Notes"));
    txtbox->setProperty(common::kTagProperty, QStringLiteral("2"));
    txtnote->setProperty(common::kTagProperty, QStringLiteral("2"));
    // Click focus alone keeps Tab from stopping in the note box, and showEvent puts the focus on
    // Exit.
    txtnote->setFocusPolicy(Qt::ClickFocus);
    txtnote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtnote->setMinimumSize(640, 360);
    cmdexit->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Record"), txtbox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdexit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(txtnote);
    layout->addLayout(buttons);

    connect(cmdexit, &QPushButton::clicked, this, &frmviewnotes::accept);
}

void frmviewnotes::recnum(const QString& number)
{
    txtbox->setText(number);
}

void frmviewnotes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    common::setfieldmodes(*this, true, program_.identity().colours);
    // Loading runs after the base showEvent, so the dialog is already on screen when the notes are
    // read.
    common::runcommand(program_, this, [this] { shownotes(); });
    cmdexit->setFocus();
}

void frmviewnotes::shownotes()
{
    bool isnumber = false;
    // If the record box does not hold a whole number (an empty box, for example), the note box is
    // left untouched.
    const qlonglong record = txtbox->text().toLongLong(&isnumber);
    if (!isnumber)
        return;
    // The box keeps lines by line feeds alone.
    txtnote->setPlainText(
        txtnote->toPlainText() +
        notestext(program_.dbconn, record).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

} // namespace vtr::client
