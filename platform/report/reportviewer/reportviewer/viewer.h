#pragma once

#include "report/pages.h"
#include "report/report.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QTimer;

namespace vtr::report {

// Everything the viewer asks of the user, behind one seam: the program gives the dialogs and
// shows the failures through its own message boxes, and tests answer them.
class ViewerDialogs
{
public:
    virtual ~ViewerDialogs() = default;
    // A file name to write, or empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedName, const QString& filter) = 0;
    // Lets the user choose and set up a printer; false when cancelled.
    virtual bool setUpPrinter(QWidget* parent, QPrinter& printer) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // The folder an export is offered in: the one the last export went to, else the user's
    // documents folder, never the program's own, where a desk user may not write.
    virtual QString exportFolder() const;
    virtual void exportedTo(const QString& folder);

private:
    QString lastExport_;
};

// Shows one report's pages: page navigation, zoom, print, export to PDF and to CSV. The pages
// are laid out in steps between the window's events: the first is shown as soon as it is
// ready, the rest join it as they are laid out, under a progress line with a Cancel that stops
// there, leaving the pages laid out so far to read. Print and export lay out every page.
class ReportViewer : public QWidget
{
    Q_OBJECT

public:
    ReportViewer(Report report, ViewerDialogs& dialogs, QWidget* parent = nullptr);
    ~ReportViewer() override;

    const Report& report() const { return report_; }
    // The pages shown so far.
    int pageCount() const;
    bool layoutFinished() const { return pages_.finished(); }
    // 1-based, as shown.
    int currentPage() const;
    double zoomFactor() const;

    void showPage(int page);
    void firstPage() { showPage(1); }
    void previousPage() { showPage(currentPage() - 1); }
    void nextPage() { showPage(currentPage() + 1); }
    void lastPage() { showPage(pageCount()); }
    void zoomIn();
    void zoomOut();
    void fitToWidth();

    void print();
    void exportPdf();
    void exportCsv();
    // Stops laying out; the pages laid out so far stay shown.
    void cancelLayout();

signals:
    // The preview shows more pages than before, `pages` in all.
    void pagesShown(int pages);

private:
    void addActions();
    QWidget* makeProgressLine();
    // One step of layout, a few pages' worth, or up to the first page when none is shown.
    void layOutSome();
    void endLayout(const QString& note);
    // Shows the pages laid out so far, keeping the place the user scrolled to.
    void showReadyPages();
    void paintPreview(QPrinter* printer);
    void showPagePosition();
    using WriteFile = void (*)(const Report&, const std::filesystem::path&);
    // Asks for a file, offering the folder last exported to, and writes the report to it.
    void exportTo(const QString& caption, const QString& extension, const QString& filter,
                  WriteFile write);
    // Runs `write`; a failure goes to the user as a message, and gives false.
    template <typename Write> bool reportingErrors(Write write);

    Report report_;
    ViewerDialogs& dialogs_;
    std::unique_ptr<QPrinter> printer_;
    // Laid out on printer_, so the preview paints what was measured.
    Pages pages_;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* layoutSteps_ = nullptr;
};

} // namespace vtr::report
