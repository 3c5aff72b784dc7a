#pragma once

#include "db/value.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The tracking window's controls as data: which column each shows, its field class, its
// length and how it shows its value, and where it sits; and the conversions between what the
// boxes show and what the database stores.

namespace vtr::client {

// Where a control sits: the main grid (label in `column`, control beside it) or the invoice
// grid (row 1 to 4 of the heads, column = invoice 1 to 6, no label of its own).
struct Place
{
    enum Area { Main, Invoices };
    Area area;
    int row;
    int column;
    int span = 1; // columns the control takes
};

enum class Display {
    Text,     // the column's text as stored
    Currency, // £#,##0.00 from ten-thousandths of a pound
    Count,    // a whole number
};

struct BoxDef
{
    const char* caption;
    const char* column;
    const char* tag; // field class; empty: never editable
    int maxlength;
    Display display;
    Place place;
    bool multiline = false;
};

struct ListDef
{
    const char* caption;
    const char* column;
    const char* tag;
    const char* query;
    Place place;
};

struct DateDef
{
    const char* caption;
    const char* column;
    Place place;
};

namespace detail {

constexpr Place main(int row, int column, int span = 1)
{
    return {Place::Main, row, column, span};
}

constexpr Place invoice(int row, int number)
{
    return {Place::Invoices, row, number};
}

constexpr BoxDef text(const char* caption, const char* column, const char* tag, int maxlength,
                      Place place)
{
    return {caption, column, tag, maxlength, Display::Text, place};
}

constexpr std::array<BoxDef, 3> invoiceBoxes(int k, const char* invno, const char* fee,
                                             const char* invamt)
{
    return {{{"Number", invno, "1", 15, Display::Text, invoice(1, k)},
             {"Agreed Fee", fee, "1", 10, Display::Currency, invoice(2, k)},
             {"Invoice Amount", invamt, "1", 10, Display::Currency, invoice(3, k)}}};
}

inline constexpr auto kInv1 = invoiceBoxes(1, "invno1", "fee1", "invamt1");
inline constexpr auto kInv2 = invoiceBoxes(2, "invno2", "fee2", "invamt2");
inline constexpr auto kInv3 = invoiceBoxes(3, "invno3", "fee3", "invamt3");
inline constexpr auto kInv4 = invoiceBoxes(4, "invno4", "fee4", "invamt4");
inline constexpr auto kInv5 = invoiceBoxes(5, "invno5", "fee5", "invamt5");
inline constexpr auto kInv6 = invoiceBoxes(6, "invno6", "fee6", "invamt6");

inline constexpr std::array<BoxDef, 28> kTxtboxDefs{{
    text("Reference", "reference", "2", 30, main(0, 0)),
    text("Record", "tracking_id", "", 8, main(0, 6)),
    text("ISBN", "ISBN", "1", 15, main(1, 2)),
    text("Source Ref.", "supplierimgref", "1", 15, main(5, 4)),
    {"Description", "description", "1", 200, Display::Text, main(6, 0, 7), true},
    kInv1[0],
    kInv1[1],
    kInv1[2],
    kInv2[0],
    kInv2[1],
    kInv2[2],
    kInv3[0],
    kInv3[1],
    kInv3[2],
    kInv4[0],
    kInv4[1],
    kInv4[2],
    kInv5[0],
    kInv5[1],
    kInv5[2],
    kInv6[0],
    kInv6[1],
    kInv6[2],
    text("Delivery Note", "deliverynote", "1", 50, main(12, 0, 3)),
    {"Number of Images", "noofimages", "2", 15, Display::Count, main(16, 6)},
    text("Entitlement", "entitlement", "1", 30, main(8, 0)),
    text("Permission", "permissionstatus", "1", 30, main(8, 2)),
    text("Credit Line", "creditline", "1", 30, main(9, 0)),
}};

inline constexpr std::array<ListDef, 11> kCmbboxDefs{{
    {"Status", "status", "2",
     "SELECT status FROM trackingstatus order by status COLLATE vtr_nocase", main(0, 2)},
    {"Publication", "publication", "2",
     "SELECT publication FROM publication order by publication COLLATE vtr_nocase", main(1, 0)},
    {"Administrator", "user", "2", "SELECT login FROM userinfo order by login COLLATE vtr_nocase",
     main(2, 0)},
    {"Designer", "designer", "2",
     "SELECT designer FROM designer order by designer COLLATE vtr_nocase", main(3, 0)},
    {"Editor", "editor", "2", "SELECT editor FROM editor order by editor COLLATE vtr_nocase",
     main(4, 0)},
    {"Roughs passed to", "roughsdesigner", "1",
     "SELECT passedto FROM passed order by passedto COLLATE vtr_nocase", main(13, 4)},
    {"Artwork passed to", "artworkdesigner", "1",
     "SELECT passedto FROM passed order by passedto COLLATE vtr_nocase", main(14, 4)},
    {"Images passed to", "imagedesigner", "1",
     "SELECT passedto FROM passed order by passedto COLLATE vtr_nocase", main(15, 4)},
    {"Rights", "rights", "2", "SELECT rights FROM rights order by rights COLLATE vtr_nocase",
     main(16, 0)},
    {"Usage", "usage", "1", "SELECT usages FROM usages order by usages COLLATE vtr_nocase",
     main(7, 0)},
    {"Webtype", "webtype", "1", "SELECT webtype FROM webtype order by webtype COLLATE vtr_nocase",
     main(7, 2)},
}};

} // namespace detail

constexpr const std::array<BoxDef, 28>& txtboxdefs()
{
    return detail::kTxtboxDefs;
}
constexpr const std::array<ListDef, 11>& cmbboxdefs()
{
    return detail::kCmbboxDefs;
}
const std::array<DateDef, 22>& mskdatedefs();

// The index of the control that shows `column`; the table's size when none does.
template <typename Def, std::size_t N>
constexpr std::size_t controlof(const std::array<Def, N>& defs, std::string_view column)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (std::string_view(defs[i].column) == column)
            return i;
    }
    return N;
}

inline constexpr std::size_t kReference = controlof(txtboxdefs(), "reference");
inline constexpr std::size_t kRecord = controlof(txtboxdefs(), "tracking_id");
inline constexpr std::size_t kNoOfImages = controlof(txtboxdefs(), "noofimages");
inline constexpr std::size_t kStatus = controlof(cmbboxdefs(), "status");
static_assert(kReference < txtboxdefs().size() && kRecord < txtboxdefs().size() &&
              kNoOfImages < txtboxdefs().size() && kStatus < cmbboxdefs().size());

constexpr bool showsmoney(const BoxDef& def)
{
    return def.display == Display::Currency;
}

// The boxes that show amounts of money, in the table's order: invoice by invoice, the fee
// before the amount.
inline constexpr auto kCurrencyBoxes = [] {
    constexpr auto count = static_cast<std::size_t>(
        std::count_if(txtboxdefs().begin(), txtboxdefs().end(), showsmoney));
    std::array<std::size_t, count> boxes{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < txtboxdefs().size(); ++i) {
        if (showsmoney(txtboxdefs()[i]))
            boxes[next++] = i;
    }
    return boxes;
}();

// The invoice grid's heads.
inline constexpr const char* kInvoiceCorner = "Field  \\ Invoice";
inline constexpr std::array<const char*, 4> kInvoiceRows{"Number", "Agreed Fee", "Invoice Amount",
                                                         "Invoice Received"};

// The blank entry that heads every list and stands for no choice.
inline const QString kBlankEntry = QStringLiteral("  ");
// What a date box shows when it holds no date.
inline const QString kEmptyDate = QStringLiteral("  /  /    ");

// £1,234.50 for 12345000 ten-thousandths; empty for null.
QString showcurrency(const db::Value& stored);
// A whole number as typed; nothing when the text is no number that a Long column holds.
// A number with decimals is rounded, as the column would round it.
std::optional<std::int64_t> takecount(const QString& text);

// A stored date-time ("yyyy-MM-dd hh:mm:ss") as dd/MM/yyyy; the empty pattern for null.
QString showdate(const db::Value& stored);
// The date a box shows, or nothing when the text is not a date that exists (31/02/2005, a
// partly typed date). The empty pattern is no date either: callers test it first.
std::optional<QDate> takedate(const QString& shown);

} // namespace vtr::client
