/*
 * Builds a modal, read-only dialog from a DetailShape and fills it from one row. Each field gets a
 * single-line or multi-line box named after its index, plus a label. The id box goes on the top
 * row, notes go below the single-line boxes. A subclass calls select to open the record set. Each
 * show, and each return from showover or print, goes through reactivate, which runs activate under
 * runcommand. activate refills every box from the current row, applies field modes, calls the
 * activated hook and focuses Exit. done drops the record set.
 */
#include "client/detailwindow.h"

#include "client/runreport.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/program.h"
#include "common/showvalue.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtr::client {

namespace {

QWidget* makebox(const DetailField& field, QWidget* parent)
{
    // The casts give both branches of the conditional a common type.
    QWidget* box = field.multiline ? static_cast<QWidget*>(new QPlainTextEdit(parent))
                                   : static_cast<QWidget*>(new QLineEdit(parent));
    // For example, box 3 is named "txtbox3".
    box->setObjectName(QStringLiteral("txtbox%1").arg(field.box));
    box->setProperty(common::kTagProperty, QStringLiteral("2"));
    return box;
}

void setboxtext(QWidget& box, const QString& text)
{
    // Any box that is not a note is treated as a QLineEdit.
    if (auto* note = qobject_cast<QPlainTextEdit*>(&box))
        note->setPlainText(text);
    else
        common::showvalue(static_cast<QLineEdit&>(box), text);
}

} // namespace

DetailWindow::DetailWindow(common::Program& program, const DetailShape& shape, QWidget* parent)
    : QDialog(parent), program_(program), lines_(new QFormLayout), shape_(shape)
{
    setWindowTitle(shape.title);
    cmdbutton[0] = new QPushButton(QStringLiteral("E&xit"), this);
    cmdprint = new QPushButton(shape.printCaption, this);

    auto* top = new QHBoxLayout;
    auto* notes = new QFormLayout;
    top->addStretch();
    for (const DetailField& field : shape.fields) {
        // field.box indexes a 17-slot array, so it must lie from 0 to 16.
        txtbox[static_cast<std::size_t>(field.box)] = makebox(field, this);
        auto* label = new QLabel(QString::fromLatin1(field.caption), this);
        lblinfo[field.label] = label;
        QWidget* box = txtbox[static_cast<std::size_t>(field.box)];
        // The stretch added before it pushes this label and box to the right of the top row.
        if (field.box == kIdBox) {
            top->addWidget(label);
            top->addWidget(box);
            box->setMaximumWidth(90);
        } else {
            (field.multiline ? notes : lines_)->addRow(label, box);
        }
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdprint);
    buttons->addStretch();
    buttons->addWidget(cmdbutton[0]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lines_);
    layout->addLayout(notes);
    layout->addLayout(buttons);

    connect(cmdbutton[0], &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdprint, &QPushButton::clicked, this, &DetailWindow::print);
}

QString DetailWindow::boxtext(int index) const
{
    const QWidget* box = txtbox[static_cast<std::size_t>(index)];
    if (const auto* note = qobject_cast<const QPlainTextEdit*>(box))
        return note->toPlainText();
    return static_cast<const QLineEdit*>(box)->text();
}

void DetailWindow::select(const QString& value)
{
    // Replaces any earlier record set. The value is bound as a parameter, while the table and
    // column names come from the shape.
    rs_ = db::Recordset::open(program_.dbconn,
                              std::string("SELECT * FROM ") + shape_.table + " WHERE " +
                                  shape_.selectedBy + " = ? COLLATE vtr_nocase",
                              {value.toStdString()});
}

db::Value DetailWindow::field(const char* column) const
{
    // Covers an unopened record set and one with no current row.
    if (!rs_ || rs_->bof() || rs_->eof())
        return {};
    return rs_->field(column);
}

void DetailWindow::activate()
{
    for (const DetailField& entry : shape_.fields)
        setboxtext(*txtbox[static_cast<std::size_t>(entry.box)],
                   QString::fromStdString(field(entry.column).toText()));
    common::setfieldmodes(*this, true, program_.identity().colours);
    activated();
    cmdbutton[0]->setFocus();
}

void DetailWindow::reactivate()
{
    common::runcommand(program_, this, [this] { activate(); });
}

void DetailWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base handling runs first, then the row is shown afresh.
    reactivate();
}

void DetailWindow::showover(QDialog& window)
{
    window.exec();
    reactivate();
}

void DetailWindow::print()
{
    // The report receives the text of box 0, which for an agent is its company.
    runreport(program_, this, shape_.reportFile, boxtext(0));
    reactivate();
}

void DetailWindow::done(int result)
{
    // Exit and the frame's close both release the record set.
    rs_.reset();
    QDialog::done(result);
}

} // namespace vtr::client
