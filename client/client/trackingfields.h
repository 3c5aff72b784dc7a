#pragma once

#include "db/value.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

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

inline constexpr std::size_t kReference = 0;
inline constexpr std::size_t kRecord = 1;
inline constexpr std::size_t kNoOfImages = 24;
inline constexpr std::size_t kStatus = 0;

const std::array<BoxDef, 28>& txtboxdefs();
const std::array<ListDef, 11>& cmbboxdefs();
const std::array<DateDef, 22>& mskdatedefs();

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
