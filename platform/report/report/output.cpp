#include "report/report.h"

#include <QFile>
#include <QPdfWriter>

#include <algorithm>

namespace vtr::report {

namespace {

QString pathText(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

[[noreturn]] void failWriting(const QFile& out)
{
    throw Error(QStringLiteral("Cannot write \"%1\": %2")
                    .arg(out.fileName(), out.errorString())
                    .toStdString());
}

void openForWriting(QFile& out)
{
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failWriting(out);
}

QString csvField(const QString& text)
{
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    const bool quote =
        std::any_of(text.begin(), text.end(), [](QChar c) { return needsQuotes.contains(c); });
    if (!quote)
        return text;
    QString doubled = text;
    return u'"' + doubled.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(csvField(field));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

} // namespace

void writePdf(const Report& report, const std::filesystem::path& pdfFile)
{
    QFile out(pathText(pdfFile));
    openForWriting(out);
    {
        QPdfWriter writer(&out);
        writer.setPageLayout(report.definition.pageLayout);
        writer.setTitle(report.definition.title);
        writer.setCreator(QStringLiteral("Vantrel"));
        paintPages(report, writer);
    }
    if (out.error() != QFileDevice::NoError)
        failWriting(out);
}

void writeCsv(const Report& report, const std::filesystem::path& csvFile)
{
    QFile out(pathText(csvFile));
    openForWriting(out);
    const Table& table = report.mainTable();
    // The byte order mark lets spreadsheet programs read "£" and accents as UTF-8.
    QByteArray text("\xEF\xBB\xBF");
    text += csvLine(table.columns).toUtf8();
    for (const QStringList& row : table.rows)
        text += csvLine(row).toUtf8();
    if (out.write(text) != text.size() || !out.flush())
        failWriting(out);
}

void renderToPdf(const std::filesystem::path& definitionFile,
                 const std::filesystem::path& databaseFile, const std::string& key,
                 const Limits& limits, const QString& parameter,
                 const std::filesystem::path& pdfFile)
{
    writePdf(run(definitionFile, databaseFile, key, limits, parameter), pdfFile);
}

} // namespace vtr::report
