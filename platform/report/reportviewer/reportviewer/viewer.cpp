#include "reportviewer/viewer.h"

#include "values/text.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace vtr::report {

namespace {

constexpr double kZoomStep = 1.25;

} // namespace

QString ViewerDialogs::exportFolder() const
{
    return lastExport_.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
               : lastExport_;
}

void ViewerDialogs::exportedTo(const QString& folder)
{
    lastExport_ = folder;
}

ReportViewer::ReportViewer(Report report, ViewerDialogs& dialogs, QWidget* parent)
    : QWidget(parent), report_(std::move(report)), dialogs_(dialogs),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    printer_->setPageLayout(report_.definition.pageLayout);
    printer_->setDocName(report_.definition.title);
    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    position_ = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    addActions();
    layout->addWidget(preview_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &ReportViewer::paintPreview);
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &ReportViewer::showPagePosition);
    preview_->updatePreview();
}

ReportViewer::~ReportViewer() = default;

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
    if (!file.isEmpty() && reportingErrors([&] { write(report_, values::topath(file)); }))
        dialogs_.exportedTo(QFileInfo(file).absolutePath());
}

void ReportViewer::paintPreview(QPrinter* printer)
{
    reportingErrors([&] { paintPages(report_, *printer); });
}

void ReportViewer::showPagePosition()
{
    position_->setText(tr("Page %1 of %2").arg(currentPage()).arg(pageCount()));
}

template <typename Write> bool ReportViewer::reportingErrors(Write write)
{
    try {
        write();
        return true;
    } catch (const Error& e) {
        dialogs_.showError(this, QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace vtr::report
