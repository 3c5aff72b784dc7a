#include "fixture.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vtr::test {

namespace {

void insert(const db::Connection& c, const std::string& table,
            std::map<std::string, db::Value> fields)
{
    std::string columns;
    std::string marks;
    db::Params values;
    for (const auto& [column, value] : fields) {
        columns += (columns.empty() ? "" : ", ") + db::quoteName(column);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    c.execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
}

std::map<std::string, db::Value> merged(std::map<std::string, db::Value> base,
                                        const std::map<std::string, db::Value>& fields)
{
    for (const auto& [column, value] : fields)
        base[column] = value;
    return base;
}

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
    const QString info = run("pdfinfo", {QString::fromStdString(pdf.string())});
    const QRegularExpression line("^" + field + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

} // namespace

void insertTracking(const db::Connection& c, int trackingId,
                    const std::map<std::string, db::Value>& fields)
{
    insert(c, "tracking",
           merged({{"tracking_id", trackingId},
                   {"designer", "Designer"},
                   {"user", "ann"},
                   {"publication", "Publication"},
                   {"noofimages", 1},
                   {"source_id", 70001},
                   {"status", "Ordered"},
                   {"complete", 0},
                   {"editor", "Editor"}},
                  fields));
}

void insertSource(const db::Connection& c, int sourceId, const std::string& name, int agentId,
                  const std::map<std::string, db::Value>& fields)
{
    insert(c, "source",
           merged({{"source_id", sourceId},
                   {"name", name},
                   {"add1", "1 High Street"},
                   {"county", "Kent"},
                   {"postcode", "CT1 1AA"},
                   {"tel", "01227 000000"},
                   {"agent_id", agentId},
                   {"graphictype", "Photograph"},
                   {"agerange", "Adult"}},
                  fields));
}

void insertAgent(const db::Connection& c, int agentId, const std::string& company,
                 const std::map<std::string, db::Value>& fields)
{
    insert(c, "agent",
           merged({{"agent_id", agentId},
                   {"company", company},
                   {"add1", "2 Low Road"},
                   {"county", "Essex"},
                   {"postcode", "CM1 1AA"},
                   {"contact1", "Contact"},
                   {"tel", "01245 000000"}},
                  fields));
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
    const auto quoted = [](QString s) {
        s.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"));
        return QStringLiteral("\"") + s + QStringLiteral("\"");
    };
    return QStringLiteral(R"({"title": "Test Report", %1 "queries": [{"name": "rows", "sql": %2}],
                             "template": %3})")
        .arg(extra.isEmpty() ? QString() : extra + ",", quoted(sql), quoted(templateText));
}

QString pdfText(const std::filesystem::path& pdf)
{
    // Compatibility forms turn the font's ligatures ("ﬃ") back into letters.
    return run("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"})
        .normalized(QString::NormalizationForm_KC);
}

int pdfPageCount(const std::filesystem::path& pdf)
{
    return pdfInfoLine(pdf, "Pages").toInt();
}

QString pdfPageSize(const std::filesystem::path& pdf)
{
    return pdfInfoLine(pdf, "Page size");
}

std::string storedDay(int daysFromToday)
{
    return QDate::currentDate()
        .addDays(daysFromToday)
        .toString("yyyy-MM-dd 00:00:00")
        .toStdString();
}

QString shownDay(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString("dd/MM/yyyy");
}

} // namespace vtr::test
