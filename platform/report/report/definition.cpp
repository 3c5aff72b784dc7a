#include "report/definition.h"

#include "report/error.h"
#include "report/render.h"
#include "report/sqltext.h"
#include "values/text.h"

#include "db/filedescriptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vtr::report {

namespace {

using Path = std::filesystem::path;

QString lastSystemError()
{
    return QString::fromStdString(std::error_code(errno, std::generic_category()).message());
}

// Whether a symbolic link may stand for the file: the definition is named by the program,
// the files it names by whoever edits it, and a link would take those anywhere.
enum class Links { Follow, Refuse };

// Reads one definition file; every complaint names that file.
class Loader
{
public:
    explicit Loader(Path file) : file_(std::move(file)) {}

    Definition load() const
    {
        const QJsonObject root = readRoot();
        checkKeys(root,
                  {"title", "page", "parameter", "queries", "template", "templateFile", "style",
                   "styleFile"},
                  "the report");
        Definition d;
        d.file = file_;
        d.title = requiredString(root, "title", "the report");
        d.pageLayout = pageLayout(root.value("page"));
        if (root.contains("parameter"))
            d.parameter = parameter(root.value("parameter"));
        d.queries = queries(root.value("queries"), d.parameter.has_value());
        d.templateText = textOrFile(root, "template", "templateFile", true);
        if (const QString error = templateError(d.templateText); !error.isEmpty())
            fail("its template cannot be used: " + error);
        d.styleSheet = textOrFile(root, "style", "styleFile", false);
        return d;
    }

private:
    [[noreturn]] void fail(const QString& what) const { throw Error::inDefinition(file_, what); }

    // Reads a regular file of at most kMaxFileBytes. Anything else (a FIFO, a device, a
    // folder) is refused by its status before it is opened for reading, and opened without
    // blocking in case it was swapped since, so nothing blocks or runs without end.
    QByteArray readFile(const Path& path, Links links) const
    {
        const QString name = path == file_
                                 ? QStringLiteral("the file")
                                 : QStringLiteral("the file \"%1\"").arg(values::pathtext(path));
        std::error_code ignored;
        const auto status = links == Links::Follow ? std::filesystem::status(path, ignored)
                                                   : std::filesystem::symlink_status(path, ignored);
        if (!std::filesystem::exists(status))
            fail(name + " does not exist");
        if (!std::filesystem::is_regular_file(status))
            fail(name + " is not a regular file");
        const db::FileDescriptor in(
            ::open(path.c_str(),
                   O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0)));
        if (in.get() < 0)
            fail(QStringLiteral("cannot read \"%1\": %2")
                     .arg(values::pathtext(path), lastSystemError()));
        struct stat opened = {};
        if (::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            fail(name + " is not a regular file");
        return readAtMost(in, path, name);
    }

    QByteArray readAtMost(const db::FileDescriptor& in, const Path& path, const QString& name) const
    {
        QByteArray bytes(kMaxFileBytes + 1, Qt::Uninitialized);
        qsizetype size = 0;
        while (size < bytes.size()) {
            const ssize_t got = ::read(in.get(), bytes.data() + size,
                                       static_cast<std::size_t>(bytes.size() - size));
            if (got == 0)
                break;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                fail(QStringLiteral("cannot read \"%1\": %2")
                         .arg(values::pathtext(path), lastSystemError()));
            size += got;
        }
        if (size > kMaxFileBytes)
            fail(QStringLiteral("%1 holds more than %2 bytes, the most a report file may hold")
                     .arg(name)
                     .arg(kMaxFileBytes));
        bytes.truncate(size);
        return bytes;
    }

    QJsonObject readRoot() const
    {
        const QByteArray bytes = readFile(file_, Links::Follow);
        if (bytes.trimmed().isEmpty())
            fail("the file is empty");
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("not valid JSON at character %1: %2")
                     .arg(error.offset)
                     .arg(error.errorString()));
        if (!json.isObject())
            fail("the file holds no JSON object");
        return json.object();
    }

    void checkKeys(const QJsonObject& object, const QStringList& allowed,
                   const QString& where) const
    {
        for (const QString& key : object.keys())
            if (!allowed.contains(key))
                fail(QStringLiteral("%1 has the unknown entry \"%2\"").arg(where, key));
    }

    QString requiredString(const QJsonObject& object, const QString& key,
                           const QString& where) const
    {
        const QJsonValue value = object.value(key);
        if (!value.isString() || value.toString().trimmed().isEmpty())
            fail(QStringLiteral("%1 needs \"%2\" as a non-empty text").arg(where, key));
        return value.toString();
    }

    template <typename T>
    T choice(const QJsonObject& object, const QString& key, const QMap<QString, T>& choices,
             T fallback, const QString& where) const
    {
        if (!object.contains(key))
            return fallback;
        const QString word = object.value(key).toString();
        if (!choices.contains(word))
            fail(QStringLiteral("%1 has \"%2\": \"%3\"; expected one of: %4")
                     .arg(where, key, word, choices.keys().join(", ")));
        return choices.value(word);
    }

    QPageLayout pageLayout(const QJsonValue& value) const
    {
        if (!value.isUndefined() && !value.isObject())
            fail("\"page\" must be an object");
        const QJsonObject page = value.toObject();
        checkKeys(page, {"size", "orientation", "margins"}, "\"page\"");
        const QMap<QString, QPageSize::PageSizeId> sizes{{"A3", QPageSize::A3},
                                                         {"A4", QPageSize::A4},
                                                         {"A5", QPageSize::A5},
                                                         {"Letter", QPageSize::Letter},
                                                         {"Legal", QPageSize::Legal}};
        const QMap<QString, QPageLayout::Orientation> orientations{
            {"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}};
        return QPageLayout(
            QPageSize(choice(page, "size", sizes, QPageSize::A4, "\"page\"")),
            choice(page, "orientation", orientations, QPageLayout::Portrait, "\"page\""),
            margins(page.value("margins")), QPageLayout::Millimeter);
    }

    QMarginsF margins(const QJsonValue& value) const
    {
        constexpr double kDefaultMm = 15;
        if (value.isUndefined())
            return {kDefaultMm, kDefaultMm, kDefaultMm, kDefaultMm};
        if (value.isDouble() && value.toDouble() >= 0)
            return {value.toDouble(), value.toDouble(), value.toDouble(), value.toDouble()};
        if (!value.isObject())
            fail("\"margins\" must be a number of millimetres or an object of four");
        const QJsonObject sides = value.toObject();
        checkKeys(sides, {"left", "top", "right", "bottom"}, "\"margins\"");
        const auto side = [&](const char* name) {
            const QJsonValue v = sides.value(name);
            if (!v.isUndefined() && (!v.isDouble() || v.toDouble() < 0))
                fail(QStringLiteral("margin \"%1\" must be a number of millimetres").arg(name));
            return v.toDouble(kDefaultMm);
        };
        return {side("left"), side("top"), side("right"), side("bottom")};
    }

    Parameter parameter(const QJsonValue& value) const
    {
        if (!value.isObject())
            fail("\"parameter\" must be an object");
        const QJsonObject object = value.toObject();
        checkKeys(object, {"name", "type", "default"}, "\"parameter\"");
        const QString name = object.value("name").toString();
        if (name != kParameterName)
            fail(QStringLiteral("it defines the unknown parameter \"%1\"; the one parameter a "
                                "report may define is \"%2\"")
                     .arg(name, kParameterName));
        Parameter p;
        p.type = choice(object, "type",
                        QMap<QString, ParameterType>{{"number", ParameterType::Number},
                                                     {"text", ParameterType::Text}},
                        ParameterType::Text, "\"parameter\"");
        const QJsonValue fallback = object.value("default");
        if (!fallback.isUndefined() && !fallback.isString() && !fallback.isDouble())
            fail("the parameter's \"default\" must be a text or a number");
        p.defaultValue = fallback.toVariant().toString();
        return p;
    }

    std::vector<Query> queries(const QJsonValue& value, bool hasParameter) const
    {
        if (!value.isArray() || value.toArray().isEmpty())
            fail("\"queries\" must be a list of at least one query");
        std::vector<Query> out;
        QSet<QString> names;
        for (const QJsonValue& item : value.toArray()) {
            Query q = query(item, hasParameter);
            if (names.contains(q.name))
                fail(QStringLiteral("two queries are named \"%1\"").arg(q.name));
            names.insert(q.name);
            out.push_back(std::move(q));
        }
        return out;
    }

    Query query(const QJsonValue& value, bool hasParameter) const
    {
        if (!value.isObject())
            fail("each query must be an object");
        const QJsonObject object = value.toObject();
        Query q;
        q.name = requiredString(object, "name", "a query");
        const QString where = QStringLiteral("query \"%1\"").arg(q.name);
        static const QRegularExpression identifier("^[A-Za-z_][A-Za-z0-9_]*$");
        if (!identifier.match(q.name).hasMatch() || q.name == "title" || q.name == "today" ||
            q.name == kParameterName)
            fail(where + " needs a name of letters, digits and \"_\" other than title, today "
                         "and firstparam");
        checkKeys(object, {"name", "sql", "groupBy", "groupLabels", "formats"}, where);
        q.sql = requiredString(object, "sql", where);
        q.usesParameter = checkSql(q.sql, where, hasParameter);
        q.groupBy = object.value("groupBy").toString();
        q.groupLabels = stringMap(object.value("groupLabels"), where + " \"groupLabels\"");
        const QMap<QString, ColumnFormat> formats{{"text", ColumnFormat::Text},
                                                  {"date", ColumnFormat::Date},
                                                  {"datetime", ColumnFormat::DateTime},
                                                  {"money", ColumnFormat::Money}};
        const QJsonObject formatObject = object.value("formats").toObject();
        for (const QString& column : formatObject.keys())
            q.formats.insert(column, choice(formatObject, column, formats, ColumnFormat::Text,
                                            where + " \"formats\""));
        return q;
    }

    bool checkSql(const QString& sql, const QString& where, bool hasParameter) const
    {
        const SqlShape shape = inspectSql(sql);
        if (shape.firstKeyword != "SELECT" && shape.firstKeyword != "WITH")
            fail(where + " is not a SELECT");
        if (shape.severalStatements)
            fail(where + " holds more than one statement");
        const QString bound = ":" + kParameterName;
        for (const QString& p : shape.parameters)
            if (p != bound)
                fail(QStringLiteral("%1 uses the unknown parameter \"%2\"; only %3 is passed")
                         .arg(where, p, bound));
        if (!shape.parameters.isEmpty() && !hasParameter)
            fail(
                QStringLiteral("%1 uses %2 but the report defines no parameter").arg(where, bound));
        return !shape.parameters.isEmpty();
    }

    QMap<QString, QString> stringMap(const QJsonValue& value, const QString& where) const
    {
        if (!value.isUndefined() && !value.isObject())
            fail(where + " must be an object");
        QMap<QString, QString> out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                fail(QStringLiteral("%1 \"%2\" must be a text").arg(where, it.key()));
            out.insert(it.key(), it.value().toString());
        }
        return out;
    }

    // An inline text under `inlineKey` or the contents of a file beside the definition.
    QString textOrFile(const QJsonObject& root, const QString& inlineKey, const QString& fileKey,
                       bool required) const
    {
        const bool hasInline = root.contains(inlineKey);
        const bool hasFile = root.contains(fileKey);
        if (hasInline && hasFile)
            fail(QStringLiteral("give \"%1\" or \"%2\", not both").arg(inlineKey, fileKey));
        if (hasInline)
            return required ? requiredString(root, inlineKey, "the report")
                            : root.value(inlineKey).toString();
        if (hasFile)
            return QString::fromUtf8(
                readFile(file_.parent_path() / besideName(root, fileKey), Links::Refuse));
        if (required)
            fail(QStringLiteral("it needs \"%1\" or \"%2\"").arg(inlineKey, fileKey));
        return {};
    }

    // A file the definition names: only its name, so it lies beside the definition.
    Path besideName(const QJsonObject& root, const QString& key) const
    {
        const QString name = requiredString(root, key, "the report");
        if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)) || name == "." ||
            name == "..")
            fail(QStringLiteral("\"%1\" names \"%2\"; it must be the name of a file beside the "
                                "definition, without a folder")
                     .arg(key, name));
        return Path(name.toStdString());
    }

    Path file_;
};

} // namespace

Definition loadDefinition(const std::filesystem::path& file)
{
    return Loader(file).load();
}

} // namespace vtr::report
