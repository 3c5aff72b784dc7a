/*
 * A modal find dialog that lists the first column of a query and returns the user's choice through
 * the program's findresult. recordsource opens the list through openFindList into the model.
 * Typing in the search box calls selectstring, which highlights the first matching entry. An event
 * filter on both the search box and the list handles Return and the scrolling keys. choose and
 * reject set findresult and release the list before the dialog closes. A row that fails to read
 * during painting is reported through the model's callback and shown later by a queued call.
 */
#include "common/frmfind.h"

#include "common/command.h"
#include "common/findlist.h"
#include "common/program.h"
#include "common/waitcursor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtr::common {

frmfind::frmfind(Program& program, QWidget* parent)
    : QDialog(parent), lbltable(new QLabel(this)), txtfind(new QLineEdit(this)),
      List1(new RowListView(this)),
      lblclick(new QLabel(QStringLiteral("Double Click to Select an Item"), this)),
      lblcount(new QLineEdit(this)), cmdcancel(new QPushButton(QStringLiteral("&Cancel"), this)),
      program_(program),
      model_(new FindListModel(
          [this](std::exception_ptr failure) {
              // Queued so that the message box opens after painting has finished, not from inside
              // the model's data().
              QMetaObject::invokeMethod(
                  this, [this, failure] { showfailure(failure); }, Qt::QueuedConnection);
          },
          this))
{
    setWindowTitle(QStringLiteral("Find Record"));
    lbltable->setObjectName(QStringLiteral("lbltable"));
    txtfind->setObjectName(QStringLiteral("txtfind"));
    List1->setObjectName(QStringLiteral("List1"));
    lblclick->setObjectName(QStringLiteral("lblclick"));
    lblcount->setObjectName(QStringLiteral("lblcount"));
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));

    List1->setModel(model_);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    lblcount->setReadOnly(true);
    lblcount->setFrame(false);
    // A read-out: Tab goes from the search box to the list and on to Cancel.
    lblcount->setFocusPolicy(Qt::NoFocus);
    // Enter in the search box must not press Cancel.
    cmdcancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbltable);
    layout->addWidget(txtfind);
    layout->addWidget(List1);
    layout->addWidget(lblclick);
    layout->addWidget(lblcount);
    layout->addWidget(cmdcancel, 0, Qt::AlignRight);

    txtfind->installEventFilter(this);
    List1->installEventFilter(this);
    connect(txtfind, &QLineEdit::textChanged, this, &frmfind::selectstring);
    connect(List1, &QAbstractItemView::doubleClicked, this, &frmfind::choose);
    connect(cmdcancel, &QPushButton::clicked, this, &frmfind::reject);
}

void frmfind::recordsource(const QString& sql, const db::Params& params)
{
    // The wait cursor covers the query; a paged list only opens a record set here, while a whole
    // list reads every row.
    const WaitCursor wait;
    model_->setList(openFindList(program_.dbconn, sql.toStdString(), params));
}

void frmfind::addcaption(const QString& text)
{
    lbltable->setText(text);
}

void frmfind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The count is taken when the window is shown, after recordsource has set the list.
    const int count = model_->rowCount();
    // An empty list is disabled, so Tab and clicks cannot land on it.
    List1->setEnabled(count > 0);
    lblcount->setText(QStringLiteral("There are %1 records").arg(count));
}

void frmfind::selectstring(const QString& text)
{
    // The first entry in list order that begins with the text, ignoring letter case.
    runcommand(program_, this, [&] {
        const int row = model_->firstBeginningWith(text);
        // With no match the current highlight stays where it was.
        if (row < 0)
            return;
        const QModelIndex index = model_->index(row);
        List1->setCurrentIndex(index);
        List1->scrollTo(index);
    });
}

bool frmfind::eventFilter(QObject* watched, QEvent* event)
{
    // One filter serves both the search box and the list; a key it handles goes no further.
    if (event->type() == QEvent::KeyPress && keypressed(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool frmfind::keypressed(QObject* watched, QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return with nothing highlighted is swallowed without closing the window.
        if (List1->currentIndex().isValid())
            choose(List1->currentIndex());
        // Returning true also keeps the dialog's own Return handling from running.
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The arrows move through the list while the user types in the search box.
        if (watched != txtfind)
            return false;
        // The key is forwarded to the list, and returning true keeps the search box from acting on
        // it as well.
        QCoreApplication::sendEvent(List1, &key);
        return true;
    default:
        return false;
    }
}

void frmfind::choose(const QModelIndex& index)
{
    // The entry's display text is what is stored.
    program_.findresult = index.data().toString();
    // The list, and so any open record set, is released before the window closes rather than when
    // it is destroyed.
    release();
    accept();
}

void frmfind::reject()
{
    // Cancel, Escape and the close button all come here, so each of them leaves findresult empty.
    program_.findresult.clear();
    release();
    QDialog::reject();
}

void frmfind::release()
{
    model_->setList(nullptr);
}

void frmfind::showfailure(std::exception_ptr failure)
{
    // Rethrowing inside runcommand builds the same message that any failed command would.
    runcommand(program_, this, [&] { std::rethrow_exception(failure); });
}

QString showfind(Program& program, QWidget* parent, const QString& caption, const QString& sql)
{
    // Cleared first, so findresult is empty if recordsource throws; that exception is not caught
    // here and leaves showfind.
    program.findresult.clear();
    frmfind find(program, parent);
    find.addcaption(caption);
    find.recordsource(sql);
    find.exec();
    // Pending queued calls, such as a failure reported by the last painting, run here while the
    // window still exists.
    QCoreApplication::processEvents();
    return program.findresult;
}

} // namespace vtr::common
