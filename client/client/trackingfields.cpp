#include "client/trackingfields.h"

#include "values/money.h"
#include "values/stored.h"

#include <cmath>
#include <limits>

namespace vtr::client {

namespace {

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

constexpr auto kInv1 = invoiceBoxes(1, "invno1", "fee1", "invamt1");
constexpr auto kInv2 = invoiceBoxes(2, "invno2", "fee2", "invamt2");
constexpr auto kInv3 = invoiceBoxes(3, "invno3", "fee3", "invamt3");
constexpr auto kInv4 = invoiceBoxes(4, "invno4", "fee4", "invamt4");
constexpr auto kInv5 = invoiceBoxes(5, "invno5", "fee5", "invamt5");
constexpr auto kInv6 = invoiceBoxes(6, "invno6", "fee6", "invamt6");

std::optional<double> takenumber(const QString& text)
{
    bool ok = false;
    const double value = values::ukLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> takepart(const QString& part, int digits)
{
    QString kept = part;
    kept.remove(QLatin1Char(' '));
    if (kept.isEmpty() || kept.size() > digits ||
        (digits == 4 && kept.size() != 4)) // a year is typed in full
        return std::nullopt;
    for (const QChar c : kept)
        if (!c.isDigit())
            return std::nullopt;
    return kept.toInt();
}

} // namespace

const std::array<BoxDef, 28>& txtboxdefs()
{
    static const std::array<BoxDef, 28> defs{{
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
    return defs;
}

const std::array<ListDef, 11>& cmbboxdefs()
{
    static const std::array<ListDef, 11> defs{{
        {"Status", "status", "2", "SELECT status FROM trackingstatus order by status", main(0, 2)},
        {"Publication", "publication", "2",
         "SELECT publication FROM publication order by publication", main(1, 0)},
        {"Administrator", "user", "2", "SELECT login FROM userinfo order by login", main(2, 0)},
        {"Designer", "designer", "2", "SELECT designer FROM designer order by designer",
         main(3, 0)},
        {"Editor", "editor", "2", "SELECT editor FROM editor order by editor", main(4, 0)},
        {"Roughs passed to", "roughsdesigner", "1", "SELECT passedto FROM passed order by passedto",
         main(13, 4)},
        {"Artwork passed to", "artworkdesigner", "1",
         "SELECT passedto FROM passed order by passedto", main(14, 4)},
        {"Images passed to", "imagedesigner", "1", "SELECT passedto FROM passed order by passedto",
         main(15, 4)},
        {"Rights", "rights", "2", "SELECT rights FROM rights order by rights", main(16, 0)},
        {"Usage", "usage", "1", "SELECT usages FROM usages order by usages", main(7, 0)},
        {"Webtype", "webtype", "1", "SELECT webtype FROM webtype order by webtype", main(7, 2)},
    }};
    return defs;
}

const std::array<DateDef, 22>& mskdatedefs()
{
    static const std::array<DateDef, 22> defs{{
        {"Ref Date", "refdate", main(2, 6)},
        {"Pre-press  Date", "prepressdate", main(3, 6)},
        {"Publication Date", "publicationdate", main(4, 6)},
        {"Entry Date", "imgentrydate", main(7, 6)},
        {"Exit Date", "imagexitdate", main(8, 6)},
        {"Removal Date", "imageremovaldate", main(9, 6)},
        {"Contract Sent", "contractsent", main(10, 0)},
        {"Contract Recvd", "contractrecvd", main(10, 2)},
        {"Invoice Received", "invrcvd1", invoice(4, 1)},
        {"Invoice Received", "invrcvd2", invoice(4, 2)},
        {"Invoice Received", "invrcvd3", invoice(4, 3)},
        {"Invoice Received", "invrcvd4", invoice(4, 4)},
        {"Invoice Received", "invrcvd5", invoice(4, 5)},
        {"Invoice Received", "invrcvd6", invoice(4, 6)},
        {"Roughs Due", "roughsdue", main(13, 0)},
        {"Roughs Rcvd.", "roughsrecvd", main(13, 2)},
        {"Artwork Due", "artworkdue", main(14, 0)},
        {"Artwork Rcvd.", "artworkrecvd", main(14, 2)},
        {"Images Due", "imagesdue", main(15, 0)},
        {"Images Rcvd.", "imagesrcvd", main(15, 2)},
        {"Return", "returndate", main(16, 2)},
        {"Ext Return", "extreturndate", main(16, 4)},
    }};
    return defs;
}

QString showcurrency(const db::Value& stored)
{
    return stored.isNull() ? QString() : values::showmoney(stored.toInt());
}

std::optional<std::int64_t> takecount(const QString& text)
{
    const std::optional<double> value = takenumber(text);
    if (!value)
        return std::nullopt;
    const double rounded = std::round(*value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

QString showdate(const db::Value& stored)
{
    const QDate date = values::storedday(QString::fromStdString(stored.toText()));
    return date.isValid() ? values::ukdate(date) : kEmptyDate;
}

std::optional<QDate> takedate(const QString& shown)
{
    const QStringList parts = shown.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int> day = takepart(parts[0], 2);
    const std::optional<int> month = takepart(parts[1], 2);
    const std::optional<int> year = takepart(parts[2], 4);
    if (!day || !month || !year)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace vtr::client
