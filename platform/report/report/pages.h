#pragma once

#include <memory>

class QPageLayout;
class QPaintDevice;
class QPainter;

namespace vtr::report {

struct Report;
class PagedDocument;

// A report laid out on a device's pages a step at a time, so that a window can show the first
// pages while the rest are laid out, and stop. Keeps a reference to `report`, which must
// outlive it. Needs a QGuiApplication, and lays out on its thread, as QTextDocument does.
class Pages
{
public:
    Pages(const Report& report, QPaintDevice& device, const QPageLayout& layout);
    ~Pages();

    // Lays out a little more: a page of a long table's rows, or a stretch of other text.
    void layOutMore();
    bool finished() const;
    // The pages that nothing laid out after can draw on; every page once finished.
    int readyPages() const;
    // Paints a ready page, 0-based, with its footer: "Page n of m" once finished, "Page n"
    // before, when the number of pages is not yet known.
    void paint(QPainter& painter, int page);

private:
    std::unique_ptr<PagedDocument> document_;
};

} // namespace vtr::report
