#include "report/report.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

namespace vtr::report {

namespace {

constexpr double kBodyPoints = 9;
constexpr double kFooterPoints = 8;

QFont reportFont(double points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

// The report's HTML laid out in page-sized slices of the device's paintable area, with a
// footer band below each slice. QTextDocument::print would add margins and page numbers of
// its own, so the pages are drawn here one by one.
class PagedDocument
{
public:
    PagedDocument(const Report& report, QPaintDevice& device, const QPageLayout& layout)
        : title_(report.definition.title)
    {
        const QSizeF area = layout.paintRectPixels(device.logicalDpiY()).size();
        footerHeight_ = 2 * QFontMetricsF(reportFont(kFooterPoints), &device).height();
        body_ = QSizeF(area.width(), area.height() - footerHeight_);
        document_.documentLayout()->setPaintDevice(&device);
        document_.setDefaultFont(reportFont(kBodyPoints));
        document_.setDefaultStyleSheet(report.definition.styleSheet);
        document_.setDocumentMargin(0);
        // Page size first: set afterwards, it lays the whole document out a second time.
        document_.setPageSize(body_);
        document_.setHtml(report.html);
    }

    int pageCount() const { return document_.pageCount(); }

    void paint(QPainter& painter, int page)
    {
        const QRectF slice(QPointF(0, page * body_.height()), body_);
        painter.save();
        painter.translate(0, -slice.top());
        document_.drawContents(&painter, slice);
        painter.restore();
        paintFooter(painter, page);
    }

private:
    void paintFooter(QPainter& painter, int page) const
    {
        const QRectF band(0, body_.height() + footerHeight_ / 2, body_.width(), footerHeight_ / 2);
        painter.save();
        painter.setFont(reportFont(kFooterPoints));
        painter.drawLine(band.topLeft(), band.topRight());
        painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom, title_);
        painter.drawText(band, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount()));
        painter.restore();
    }

    QString title_;
    QTextDocument document_;
    QSizeF body_;
    double footerHeight_ = 0;
};

} // namespace

int paintPages(const Report& report, QPagedPaintDevice& device)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw Error::inDefinition(report.definition.file,
                                  "rendering needs a running QGuiApplication");
    PagedDocument document(report, device, device.pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw Error::inDefinition(report.definition.file, "cannot start drawing its pages");
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage())
            throw Error::inDefinition(report.definition.file, "cannot start a new page");
        document.paint(painter, page);
    }
    return pages;
}

} // namespace vtr::report
