#include "report/pages.h"

#include "report/report.h"

#include "report/htmltable.h"
#include "report/longtable.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vtr::report {

namespace {

constexpr double kFooterPoints = 8;
// A table of text rows, however short, is painted cell by cell: that keeps each row whole on
// its page, where QTextDocument would break a row between the lines of its cells.
constexpr qsizetype kPaintedTableRows = 1;

// The HTML with a page break before the heading it ends with, if it ends with one.
QString breakBeforeLastHeading(QString html)
{
    static const QRegularExpression lastHeading(
        QStringLiteral("<h[1-6](?=[\\s>])(?=[^>]*>[^<]*</h[1-6]\\s*>\\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lastHeading.match(html);
    if (m.hasMatch())
        html.insert(m.capturedEnd(), QStringLiteral(" style=\"page-break-before: always\""));
    return html;
}

// A stretch of the report's HTML laid out by QTextDocument in page-sized slices, starting
// where the stretch before it ended.
class TextPart
{
public:
    TextPart(const QString& html, const PageSetup& setup, double start)
        : setup_(setup), firstPage_(setup.pageAt(start))
    {
        setup.prepare(document_);
        // Page size first: set afterwards, it lays the whole document out a second time.
        document_.setPageSize(setup.body);
        document_.setHtml(html);
        pushDown(start - firstPage_ * setup.body.height());
    }

    int lastPage() const { return firstPage_ + document_.pageCount() - 1; }

    // Where the part's last frame, a long table's head, starts in the report's run of pages
    // (where the part ends, should QTextDocument have made no frame of it).
    double lastTableTop() const
    {
        const QList<QTextFrame*> frames = document_.rootFrame()->childFrames();
        const QAbstractTextDocumentLayout* layout = document_.documentLayout();
        return firstPage_ * setup_.body.height() +
               (frames.isEmpty() ? layout->documentSize().height()
                                 : layout->frameBoundingRect(frames.back()).top());
    }

    void paint(QPainter& painter, int page)
    {
        if (page < firstPage_ || page > lastPage())
            return;
        const QRectF slice(QPointF(0, (page - firstPage_) * setup_.body.height()), setup_.body);
        painter.save();
        painter.translate(0, -slice.top());
        document_.drawContents(&painter, slice);
        painter.restore();
    }

private:
    // An empty first line of the given height keeps the part clear of what is above it on
    // its first page.
    void pushDown(double offset)
    {
        if (offset <= 0)
            return;
        QTextCursor(&document_).insertBlock();
        QTextBlockFormat spacer;
        // QTextDocument scales fixed line heights from CSS pixels to the device.
        spacer.setLineHeight(offset * 96.0 / setup_.device->logicalDpiY(),
                             QTextBlockFormat::FixedHeight);
        QTextCursor(document_.begin()).setBlockFormat(spacer);
    }

    const PageSetup& setup_;
    QTextDocument document_;
    int firstPage_ = 0;
};

} // namespace

// The report's HTML laid out on the paintable area of the device's pages, with a footer band
// below each. QTextDocument::print would add margins and page numbers of its own, so the
// pages are drawn here one by one.
class PagedDocument
{
public:
    PagedDocument(const Report& report, QPaintDevice& device, const QPageLayout& layout)
        : title_(report.definition.title)
    {
        const QSizeF area = layout.paintRectPixels(device.logicalDpiY()).size();
        footerHeight_ = 2 * QFontMetricsF(reportFont(kFooterPoints), &device).height();
        setup_ = {&device, report.definition.styleSheet,
                  QSizeF(area.width(), area.height() - footerHeight_)};
        flow_ = splitLongTables(report.html, kPaintedTableRows, [&](const HtmlTable& table) {
            return LongTable(table, setup_).drawable();
        });
    }

    bool finished() const { return finished_; }

    int readyPages() const
    {
        if (finished_)
            return pageCount_;
        return std::min(pageCount_,
                        placing_ != nullptr ? placing_->lastPage() : setup_.pageAt(at_));
    }

    void layOutMore()
    {
        if (placing_ != nullptr)
            placeTablePage();
        else if (tables_.size() < flow_.tables.size())
            startTable();
        else if (!finished_)
            finish();
    }

    void paint(QPainter& painter, int page)
    {
        for (const auto& text : texts_)
            text->paint(painter, page);
        for (const auto& table : tables_)
            table->paint(painter, page);
        paintFooter(painter, page);
    }

private:
    // Lays out the text above the next long table and its head, and starts on its rows.
    void startTable()
    {
        const std::size_t i = tables_.size();
        LongTable& table =
            *tables_.emplace_back(std::make_unique<LongTable>(flow_.tables[i], setup_));
        table.fitColumns();
        const QString head = flow_.tables[i].withHeadOnly();
        double start = table.bodyStart(addText(flow_.texts[i] + head, at_).lastTableTop());
        // A heading is not left at the foot of a page with no row of its table under it.
        if (!table.firstRowFits(start)) {
            texts_.pop_back();
            start = table.bodyStart(
                addText(breakBeforeLastHeading(flow_.texts[i]) + head, at_).lastTableTop());
        }
        table.startPlacing(start);
        placing_ = &table;
    }

    void placeTablePage()
    {
        const bool more = placing_->placePage();
        pageCount_ = std::max(pageCount_, placing_->lastPage() + 1);
        if (!more) {
            at_ = placing_->end();
            placing_ = nullptr;
        }
    }

    void finish()
    {
        // White space after the last long table would only add an empty line, or a page.
        if (flow_.tables.empty() || !flow_.texts.back().trimmed().isEmpty())
            addText(flow_.texts.back(), at_);
        finished_ = true;
    }

    const TextPart& addText(const QString& html, double start)
    {
        const TextPart& text =
            *texts_.emplace_back(std::make_unique<TextPart>(html, setup_, start));
        pageCount_ = std::max(pageCount_, text.lastPage() + 1);
        return text;
    }

    void paintFooter(QPainter& painter, int page) const
    {
        const QSizeF body = setup_.body;
        const QRectF band(0, body.height() + footerHeight_ / 2, body.width(), footerHeight_ / 2);
        painter.save();
        painter.setFont(reportFont(kFooterPoints));
        painter.drawLine(band.topLeft(), band.topRight());
        painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom, title_);
        const QString number = QStringLiteral("Page %1").arg(page + 1);
        painter.drawText(band, Qt::AlignRight | Qt::AlignBottom,
                         finished_ ? QStringLiteral("%1 of %2").arg(number).arg(pageCount_)
                                   : number);
        painter.restore();
    }

    QString title_;
    PageSetup setup_;
    double footerHeight_ = 0;
    HtmlFlow flow_;
    std::vector<std::unique_ptr<TextPart>> texts_;
    std::vector<std::unique_ptr<LongTable>> tables_;
    // The long table whose rows are being placed, if any.
    LongTable* placing_ = nullptr;
    // Where the next part starts, once no table is being placed.
    double at_ = 0;
    int pageCount_ = 1;
    bool finished_ = false;
};

Pages::Pages(const Report& report, QPaintDevice& device, const QPageLayout& layout)
    : document_(std::make_unique<PagedDocument>(report, device, layout))
{
}

Pages::~Pages() = default;

void Pages::layOutMore()
{
    document_->layOutMore();
}

bool Pages::finished() const
{
    return document_->finished();
}

int Pages::readyPages() const
{
    return document_->readyPages();
}

void Pages::paint(QPainter& painter, int page)
{
    document_->paint(painter, page);
}

int paintPages(const Report& report, QPagedPaintDevice& device)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw Error::inDefinition(report.definition.file,
                                  u"rendering needs a running QGuiApplication"_s);
    Pages pages(report, device, device.pageLayout());
    while (!pages.finished())
        pages.layOutMore();
    QPainter painter;
    if (!painter.begin(&device))
        throw Error::inDefinition(report.definition.file, u"cannot start drawing its pages"_s);
    const int count = pages.readyPages();
    for (int page = 0; page < count; ++page) {
        if (page > 0 && !device.newPage())
            throw Error::inDefinition(report.definition.file, u"cannot start a new page"_s);
        pages.paint(painter, page);
    }
    return count;
}

} // namespace vtr::report
