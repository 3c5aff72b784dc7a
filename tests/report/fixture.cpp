/*
 * Helpers shared by the report tests: a desk database built in a temporary folder, the limits the
 * programs run reports under, a writer of definition files and their JSON, and readers of a
 * finished PDF. The PDF readers call the pdftotext and pdfinfo tools through run. If a tool does
 * not finish within thirty seconds or exits nonzero, run fails the current test through gtest
 * expectations but still returns whatever the tool printed.
 */
#include "fixture.h"

#include "schema/tables.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vtr::test {

namespace {

// The calls use EXPECT, not ASSERT, so a failing tool marks the test failed while the caller still
// gets the standard output, possibly empty, and carries on.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfInfoLine(const std::filesystem::path& pdf, const QString& field)
{
    const QString info = run(u"pdfinfo"_s, {QString::fromStdString(pdf.string())});
    // The multiline option makes ^ and $ match at each line of pdfinfo's output, so a field such
    // as "Pages" matches only the line that begins "Pages:".
    const QRegularExpression line(u"^"_s + field + u":\\s*(.*)$"_s,
                                  QRegularExpression::MultilineOption);
    // When no line matches, the capture is empty; pdfPageCount then reads 0 from it.
    return line.match(info).captured(1).trimmed();
}

} // namespace

// dir_ is declared before location_, so it is built first and its path exists when
// createDeskDatabase runs; swapping the two members would hand it an unbuilt folder.
DeskDatabase::DeskDatabase(db::Engine engine) : location_(createDeskDatabase(dir_.path(), engine))
{
}

db::Connection DeskDatabase::open(db::OpenMode mode) const
{
    return db::Connection::open(location_, kTestKey, mode);
}

report::Limits deskLimits()
{
    return {schema::passwordColumns()};
}

std::filesystem::path writeFile(const std::filesystem::path& folder, const std::string& name,
                                const QString& text)
{
    const auto path = folder / name;
    QFile out(QString::fromStdString(path.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toUtf8());
    return path;
}

QString definitionJson(const QString& sql, const QString& templateText, const QString& extra)
{
    // Backslashes are escaped first so the backslashes added for quotes and newlines are not
    // doubled again; a"b becomes "a\"b".
    const auto quoted = [](QString s) {
        s.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"));
        return QStringLiteral("\"") + s + QStringLiteral("\"");
    };
    // A non-empty extra gets its own trailing comma and lands before "queries"; "page": {...}
    // gives {"title": "Test Report", "page": {...}, "queries": ...}.
    return QStringLiteral(R"({"title": "Test Report", %1 "queries": [{"name": "rows", "sql": %2}],
                             "template": %3})")
        .arg(extra.isEmpty() ? QString() : extra + u","_s, quoted(sql), quoted(templateText));
}

QString pdfText(const std::filesystem::path& pdf)
{
    // Compatibility forms turn the font's ligatures ("ﬃ") back into letters.
    return run(u"pdftotext"_s, {u"-layout"_s, QString::fromStdString(pdf.string()), u"-"_s})
        .normalized(QString::NormalizationForm_KC);
}

int pdfPageCount(const std::filesystem::path& pdf)
{
    return pdfInfoLine(pdf, u"Pages"_s).toInt();
}

QString pdfPageSize(const std::filesystem::path& pdf)
{
    return pdfInfoLine(pdf, u"Page size"_s);
}

} // namespace vtr::test
