#include "common/recordform.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/program.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::common {

RecordForm::RecordForm(QWidget& window, const Program& program, RecordBar bar)
    : QObject(&window), window_(window), program_(program), bar_(std::move(bar))
{
    connectmove(bar_.moves.first, &db::Recordset::moveFirst);
    connectmove(bar_.moves.previous, &db::Recordset::movePrevious);
    connectmove(bar_.moves.next, &db::Recordset::moveNext);
    connectmove(bar_.moves.last, &db::Recordset::moveLast);
}

void RecordForm::connectmove(std::size_t index, void (db::Recordset::*step)())
{
    connect(bar_.cmdbutton[index], &QPushButton::clicked, this, [this, step] { move(step); });
}

void RecordForm::bind(QLineEdit* box, std::string column)
{
    bound_.emplace_back(box, std::move(column));
}

void RecordForm::setrecordset(db::Recordset& recordset)
{
    rs_ = &recordset;
    showposition();
}

void RecordForm::move(void (db::Recordset::*step)())
{
    runcommand(program_, &window_, [&] {
        (rs_->*step)();
        showposition();
    });
}

void RecordForm::fill()
{
    const bool onRow = rs_->editMode() != db::Recordset::EditMode::None ||
                       (!rs_->bof() && !rs_->eof() && !rs_->isDeleted());
    for (const auto& [box, column] : bound_)
        box->setText(onRow ? QString::fromStdString(rs_->field(column).toText()) : QString());
}

void RecordForm::showposition()
{
    state_ = State::Browsing;
    fill();
    setfieldmodes(window_, true, program_.identity().colours);
    const int position = rs_->absolutePosition();
    const int count = rs_->recordCount();
    setbuttons(bar_.cmdbutton, bar_.masks.browsing(position, count));
    bar_.counter->setText(count == 0 ? bar_.texts.empty
                                     : bar_.texts.position.arg(position).arg(count));
    emit positionshown();
}

void RecordForm::unlock(State state)
{
    state_ = state;
    setfieldmodes(window_, false, program_.identity().colours);
    setbuttons(bar_.cmdbutton, bar_.masks.editing);
}

void RecordForm::addnew(const Fields& initial)
{
    rs_->addNew();
    for (const auto& [column, value] : initial)
        rs_->setField(column, value);
    fill();
    unlock(State::Adding);
    bar_.counter->setText(bar_.texts.adding);
}

void RecordForm::edit()
{
    unlock(State::Editing);
}

void RecordForm::save()
{
    for (const auto& [box, column] : bound_) {
        // Only what was typed is written, so the update names no column it did not change.
        const std::string typed = box->text().toStdString();
        if (typed != rs_->field(column).toText())
            rs_->setField(column, typed);
    }
    rs_->update();
    if (state_ == State::Adding)
        rs_->moveFirst();
    showposition();
}

void RecordForm::cancel()
{
    rs_->cancelUpdate();
    rs_->moveFirst();
    showposition();
}

} // namespace vtr::common
