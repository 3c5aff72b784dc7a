/*
 * Shows a report in a print preview while its pages are still being laid out. A zero-interval
 * timer calls layOutSome whenever the event loop is free, and each call lays out for a short
 * slice. The preview is told to repaint only when the ready pages have grown enough; its
 * paintRequested signal then asks paintPreview to draw every ready page. Reaching the last page,
 * or pressing Cancel, ends the layout through endLayout. Print and export work from the Report
 * itself, not from the preview's pages. The dialogs object supplies file and printer dialogs and
 * remembers the last export folder.
 */
#include "reportviewer/viewer.h"

#include "values/text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace vtr::report {

namespace {

constexpr double kZoomStep = 1.25;
// A layout step's share of the event loop: short enough that the window answers at once.
constexpr qint64 kStepMs = 40;
// The ratio of ready pages to shown pages that triggers the next refresh.
constexpr int kRefreshGrowth = 4;

// The printer the preview draws on, set up for the report's pages.
std::unique_ptr<QPrinter> previewPrinter(const Definition& definition)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(definition.pageLayout);
    printer->setDocName(definition.title);
    return printer;
}

} // namespace

QString ViewerDialogs::exportFolder() const
{
    // Until something has been exported, the user's documents folder is offered.
    return lastExport_.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
               : lastExport_;
}

void ViewerDialogs::exportedTo(const QString& folder)
{
    lastExport_ = folder;
}

// pages_ lays out report_ on *printer_, so both must be built before it; members are initialised
// in the order the class declares them.
ReportViewer::ReportViewer(Report report, ViewerDialogs& dialogs, QWidget* parent)
    : QWidget(parent), report_(std::move(report)), dialogs_(dialogs),
      printer_(previewPrinter(report_.definition)),
      pages_(report_, *printer_, printer_->pageLayout())
{
    // The preview draws on the printer whose page layout pages_ uses, so previewed pages match the
    // layout.
    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    preview_->setCursor(Qt::BusyCursor);
    position_ = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    addActions();
    layout->addWidget(preview_);
    layout->addWidget(makeProgressLine());
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &ReportViewer::paintPreview);
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &ReportViewer::showPagePosition);
    layoutSteps_ = new QTimer(this);
    connect(layoutSteps_, &QTimer::timeout, this, &ReportViewer::layOutSome);
    // With an interval of 0, the timer fires each time the event loop has no other events waiting.
    layoutSteps_->start(0);
}

ReportViewer::~ReportViewer() = default;

QWidget* ReportViewer::makeProgressLine()
{
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(6, 2, 6, 2);
    progress_ = new QLabel(tr("Laying out page 1\u2026"), line);
    progress_->setObjectName(QStringLiteral("layoutProgress"));
    cancel_ = new QPushButton(tr("Cancel"), line);
    cancel_->setObjectName(QStringLiteral("cancelLayout"));
    connect(cancel_, &QPushButton::clicked, this, &ReportViewer::cancelLayout);
    layout->addWidget(progress_, 1);
    layout->addWidget(cancel_);
    return line;
}

void ReportViewer::layOutSome()
{
    // Before the first page is shown, the loop stops as soon as one page is ready, so something
    // appears quickly.
    const bool nothingShown = pageCount() == 0;
    QElapsedTimer step;
    step.start();
    do
        pages_.layOutMore();
    while (!pages_.finished() && step.elapsed() < kStepMs &&
           !(nothingShown && pages_.readyPages() > 0));
    // Each refresh paints every ready page again, which costs more than laying them out: the
    // shown pages grow fourfold between refreshes, so all are painted about 1.3 times.
    const int ready = pages_.readyPages();
    // While nothing is shown, any ready page triggers a refresh, since 4 × 0 is 0. After that,
    // with one page shown the next refresh waits for 4 ready pages, then 16, then 64.
    const bool refresh = pages_.finished() || (ready > 0 && ready >= kRefreshGrowth * pageCount());
    if (pages_.finished())
        endLayout({});
    else
        progress_->setText(tr("Laying out page %1\u2026").arg(ready + 1));
    // Last: whoever is told of the new pages may stop the layout or close the window.
    if (refresh)
        showReadyPages();
}

void ReportViewer::cancelLayout()
{
    // An inactive timer means the layout already ended, so a second cancel does nothing.
    if (!layoutSteps_->isActive())
        return;
    // Pages laid out but not yet shown are shown first, so the note's page count covers all the
    // work done.
    if (pages_.readyPages() > pageCount())
        showReadyPages();
    endLayout(tr("Layout stopped after page %1; print and export still give every page.")
                  .arg(pageCount()));
}

void ReportViewer::endLayout(const QString& note)
{
    // Also clears the busy cursor and hides Cancel; an empty note hides the progress label
    // entirely.
    layoutSteps_->stop();
    preview_->unsetCursor();
    cancel_->hide();
    progress_->setText(note);
    progress_->setVisible(!note.isEmpty());
    // Refreshed so that the position drops "so far" once the layout has finished.
    showPagePosition();
}

void ReportViewer::showReadyPages()
{
    auto* view = preview_->findChild<QGraphicsView*>();
    // updatePreview rebuilds the preview's pages. The scroll positions are saved and restored so
    // the reader stays where they were.
    const int across = view->horizontalScrollBar()->value();
    const int down = view->verticalScrollBar()->value();
    preview_->updatePreview();
    view->horizontalScrollBar()->setValue(across);
    view->verticalScrollBar()->setValue(down);
    emit pagesShown(pageCount());
}

void ReportViewer::addActions()
{
    auto* bar = new QToolBar(this);
    const auto add = [&](const QString& text, QKeySequence key, void (ReportViewer::*slot)()) {
        QAction* action = bar->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
    };
    add(tr("First"), QKeySequence::MoveToStartOfDocument, &ReportViewer::firstPage);
    add(tr("Previous"), QKeySequence::MoveToPreviousPage, &ReportViewer::previousPage);
    bar->addWidget(position_);
    add(tr("Next"), QKeySequence::MoveToNextPage, &ReportViewer::nextPage);
    add(tr("Last"), QKeySequence::MoveToEndOfDocument, &ReportViewer::lastPage);
    bar->addSeparator();
    add(tr("Zoom In"), QKeySequence::ZoomIn, &ReportViewer::zoomIn);
    add(tr("Zoom Out"), QKeySequence::ZoomOut, &ReportViewer::zoomOut);
    add(tr("Fit Width"), QKeySequence(), &ReportViewer::fitToWidth);
    bar->addSeparator();
    add(tr("Print..."), QKeySequence::Print, &ReportViewer::print);
    add(tr("Export PDF..."), QKeySequence(), &ReportViewer::exportPdf);
    add(tr("Export CSV..."), QKeySequence(), &ReportViewer::exportCsv);
    layout()->addWidget(bar);
}

int ReportViewer::pageCount() const
{
    return preview_->pageCount();
}

int ReportViewer::currentPage() const
{
    return preview_->currentPage();
}

double ReportViewer::zoomFactor() const
{
    return preview_->zoomFactor();
}

void ReportViewer::showPage(int page)
{
    // The preview numbers pages from 1; with no pages yet, any request becomes page 1.
    preview_->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    showPagePosition();
}

void ReportViewer::zoomIn()
{
    preview_->zoomIn(kZoomStep);
}

void ReportViewer::zoomOut()
{
    preview_->zoomOut(kZoomStep);
}

void ReportViewer::fitToWidth()
{
    preview_->fitToWidth();
}

void ReportViewer::print()
{
    // A separate printer from the preview's, so the print dialog's choices leave the preview
    // unchanged.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report_.definition.pageLayout);
    printer.setDocName(report_.definition.title);
    if (dialogs_.setUpPrinter(this, printer))
        reportingErrors([&] { paintPages(report_, printer); });
}

void ReportViewer::exportPdf()
{
    exportTo(tr("Export to PDF"), QStringLiteral(".pdf"), tr("PDF files (*.pdf)"), &writePdf);
}

void ReportViewer::exportCsv()
{
    exportTo(tr("Export rows to CSV"), QStringLiteral(".csv"), tr("CSV files (*.csv)"), &writeCsv);
}

void ReportViewer::exportTo(const QString& caption, const QString& extension, const QString& filter,
                            WriteFile write)
{
    const QString suggested =
        QDir(dialogs_.exportFolder()).filePath(report_.definition.title + extension);
    const QString file = dialogs_.saveFileName(this, caption, suggested, filter);
    // The folder is remembered only when a file was chosen and written without error.
    if (!file.isEmpty() && reportingErrors([&] { write(report_, values::topath(file)); }))
        dialogs_.exportedTo(QFileInfo(file).absolutePath());
}

void ReportViewer::paintPreview(QPrinter* printer)
{
    const int ready = pages_.readyPages();
    // Returning before begin leaves nothing drawn while no page is ready.
    if (ready == 0)
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return dialogs_.showError(this, tr("The report's pages cannot be drawn."));
    for (int page = 0; page < ready; ++page) {
        // Every page after the first needs newPage. pages_ counts pages from 0, while the preview
        // counts from 1.
        if (page > 0)
            printer->newPage();
        pages_.paint(painter, page);
    }
}

void ReportViewer::showPagePosition()
{
    // "so far" marks a page count that may still grow.
    const QString position = pages_.finished() ? tr("Page %1 of %2") : tr("Page %1 of %2 so far");
    position_->setText(position.arg(currentPage()).arg(pageCount()));
}

template <typename Write> bool ReportViewer::reportingErrors(Write write)
{
    // Only report Errors are shown to the user and turned into false; any other exception passes
    // through.
    try {
        write();
        return true;
    } catch (const Error& e) {
        dialogs_.showError(this, QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace vtr::report
