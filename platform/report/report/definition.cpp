/*
 * Loads a report-definition JSON file into a Definition. Every check that fails throws
 * Error::inDefinition naming the file, so the caller gets either a fully checked Definition or an
 * exception. Loader keeps the definition's path. Its load() reads the root object, rejects unknown
 * entries, then fills the title, page layout, optional parameter, queries, template and style
 * sheet in that order. The queries come after the parameter because each query's SQL is checked
 * against whether the report defines one. Template and style files are read from the definition's
 * own folder without following links, and every file read is capped at kMaxFileBytes.
 */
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

using namespace Qt::StringLiterals;

namespace vtr::report {

namespace {

using Path = std::filesystem::path;

// Reads errno as it stands, so it must be called straight after the failing system call, before
// anything else can change errno.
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

    // Any entry that fails stops loading at that point, so only the first problem in a file is
    // reported. A template that templateError rejects fails here, at load time, rather than when
    // the report is used.
    Definition load() const
    {
        const QJsonObject root = readRoot();
        // Any key outside this list fails at once, so a misspelled entry such as "titel" is
        // reported rather than silently ignored.
        checkKeys(root,
                  {u"title"_s, u"page"_s, u"parameter"_s, u"queries"_s, u"template"_s,
                   u"templateFile"_s, u"style"_s, u"styleFile"_s},
                  u"the report"_s);
        Definition d;
        d.file = file_;
        d.title = requiredString(root, u"title"_s, u"the report"_s);
        d.pageLayout = pageLayout(root.value(u"page"_s));
        if (root.contains(u"parameter"_s))
            d.parameter = parameter(root.value(u"parameter"_s));
        // Only whether a parameter exists is passed on, so that a query using :firstparam in a
        // report without a parameter is refused.
        d.queries = queries(root.value(u"queries"_s), d.parameter.has_value());
        d.templateText = textOrFile(root, u"template"_s, u"templateFile"_s, true);
        if (const QString error = templateError(d.templateText); !error.isEmpty())
            fail(u"its template cannot be used: "_s + error);
        d.styleSheet = textOrFile(root, u"style"_s, u"styleFile"_s, false);
        return d;
    }

private:
    // Marked noreturn so that callers can use it as the last step of an error branch and still
    // return a value on every other path.
    [[noreturn]] void fail(const QString& what) const { throw Error::inDefinition(file_, what); }

    // Reads a regular file of at most kMaxFileBytes. Anything else (a FIFO, a device, a
    // folder) is refused by its status before it is opened for reading, and opened without
    // blocking in case it was swapped since, so nothing blocks or runs without end.
    QByteArray readFile(const Path& path, Links links) const
    {
        // The definition itself is called just "the file" because the message prefix from
        // Error::inDefinition already names it; files it names are quoted in full.
        const QString name = path == file_
                                 ? QStringLiteral("the file")
                                 : QStringLiteral("the file \"%1\"").arg(values::pathtext(path));
        // Errors from status are not reported separately: a status that could not be read is
        // neither not_found nor known, so std::filesystem::exists returns false and the call fails
        // as "does not exist".
        std::error_code ignored;
        // With Links::Refuse, symlink_status describes the link itself, so a link is not a regular
        // file and fails the next check.
        const auto status = links == Links::Follow ? std::filesystem::status(path, ignored)
                                                   : std::filesystem::symlink_status(path, ignored);
        if (!std::filesystem::exists(status))
            fail(name + u" does not exist"_s);
        if (!std::filesystem::is_regular_file(status))
            fail(name + u" is not a regular file"_s);
        // O_NOFOLLOW makes the open fail if the path became a link after the check. O_NONBLOCK
        // keeps a FIFO swapped in from hanging in open. O_CLOEXEC keeps the descriptor out of
        // child processes.
        const db::FileDescriptor in(
            ::open(path.c_str(),
                   O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0)));
        if (in.get() < 0)
            fail(QStringLiteral("cannot read \"%1\": %2")
                     .arg(values::pathtext(path), lastSystemError()));
        struct stat opened = {};
        // fstat looks at what was actually opened, which may differ from what the earlier status
        // saw.
        if (::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            fail(name + u" is not a regular file"_s);
        return readAtMost(in, path, name);
    }

    QByteArray readAtMost(const db::FileDescriptor& in, const Path& path, const QString& name) const
    {
        // The buffer is one byte larger than the limit, so filling it proves the file is too big
        // without reading the rest. With a limit of 1048576, a 2 MB file stops after 1048577 bytes
        // and fails below.
        QByteArray bytes(kMaxFileBytes + 1, Qt::Uninitialized);
        qsizetype size = 0;
        while (size < bytes.size()) {
            const ssize_t got = ::read(in.get(), bytes.data() + size,
                                       static_cast<std::size_t>(bytes.size() - size));
            // A read of zero bytes means end of file; short reads are added up until then or until
            // the buffer is full.
            if (got == 0)
                break;
            // A read interrupted by a signal is retried rather than treated as a failure.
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
        // This drops the unused tail, so the bytes returned are exactly what was read.
        bytes.truncate(size);
        return bytes;
    }

    QJsonObject readRoot() const
    {
        const QByteArray bytes = readFile(file_, Links::Follow);
        // A file holding only white space gets this message rather than the JSON parser's.
        if (bytes.trimmed().isEmpty())
            fail(u"the file is empty"_s);
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("not valid JSON at character %1: %2")
                     .arg(error.offset)
                     .arg(error.errorString()));
        // A top-level array or scalar parses as valid JSON but is refused here.
        if (!json.isObject())
            fail(u"the file holds no JSON object"_s);
        return json.object();
    }

    // Only the names of entries are checked; their values are checked by the code that reads them.
    void checkKeys(const QJsonObject& object, const QStringList& allowed,
                   const QString& where) const
    {
        for (const QString& key : object.keys())
            if (!allowed.contains(key))
                fail(QStringLiteral("%1 has the unknown entry \"%2\"").arg(where, key));
    }

    // A missing value, a non-text value and text of white space only all fail. The text returned
    // is not trimmed.
    QString requiredString(const QJsonObject& object, const QString& key,
                           const QString& where) const
    {
        const QJsonValue value = object.value(key);
        if (!value.isString() || value.toString().trimmed().isEmpty())
            fail(QStringLiteral("%1 needs \"%2\" as a non-empty text").arg(where, key));
        return value.toString();
    }

    // An absent key gives the fallback. A present value must match a word in the map exactly, case
    // included. A value that is not text reads as empty, which no map here holds, so it fails. The
    // message lists the accepted words in the map's sorted order.
    template <typename T>
    T choice(const QJsonObject& object, const QString& key, const QMap<QString, T>& choices,
             T fallback, const QString& where) const
    {
        if (!object.contains(key))
            return fallback;
        const QString word = object.value(key).toString();
        if (!choices.contains(word))
            fail(QStringLiteral("%1 has \"%2\": \"%3\"; expected one of: %4")
                     .arg(where, key, word, choices.keys().join(u", "_s)));
        return choices.value(word);
    }

    QPageLayout pageLayout(const QJsonValue& value) const
    {
        // An absent "page" reads as an empty object, so every setting takes its default: A4,
        // portrait, 15 mm margins.
        if (!value.isUndefined() && !value.isObject())
            fail(u"\"page\" must be an object"_s);
        const QJsonObject page = value.toObject();
        checkKeys(page, {u"size"_s, u"orientation"_s, u"margins"_s}, u"\"page\""_s);
        const QMap<QString, QPageSize::PageSizeId> sizes{{u"A3"_s, QPageSize::A3},
                                                         {u"A4"_s, QPageSize::A4},
                                                         {u"A5"_s, QPageSize::A5},
                                                         {u"Letter"_s, QPageSize::Letter},
                                                         {u"Legal"_s, QPageSize::Legal}};
        const QMap<QString, QPageLayout::Orientation> orientations{
            {u"portrait"_s, QPageLayout::Portrait}, {u"landscape"_s, QPageLayout::Landscape}};
        return QPageLayout(
            QPageSize(choice(page, u"size"_s, sizes, QPageSize::A4, u"\"page\""_s)),
            choice(page, u"orientation"_s, orientations, QPageLayout::Portrait, u"\"page\""_s),
            margins(page.value(u"margins"_s)), QPageLayout::Millimeter);
    }

    // Three forms are accepted. An absent value gives 15 on all sides; a non-negative number
    // applies to all four; an object sets sides one by one, with missing sides at 15. So {"left":
    // 20} gives 20, 15, 15, 15. A negative number is not an object, so it fails with the first
    // message.
    QMarginsF margins(const QJsonValue& value) const
    {
        constexpr double kDefaultMm = 15;
        if (value.isUndefined())
            return {kDefaultMm, kDefaultMm, kDefaultMm, kDefaultMm};
        if (value.isDouble() && value.toDouble() >= 0)
            return {value.toDouble(), value.toDouble(), value.toDouble(), value.toDouble()};
        if (!value.isObject())
            fail(u"\"margins\" must be a number of millimetres or an object of four"_s);
        const QJsonObject sides = value.toObject();
        checkKeys(sides, {u"left"_s, u"top"_s, u"right"_s, u"bottom"_s}, u"\"margins\""_s);
        const auto side = [&](const QString& name) {
            const QJsonValue v = sides.value(name);
            if (!v.isUndefined() && (!v.isDouble() || v.toDouble() < 0))
                fail(QStringLiteral("margin \"%1\" must be a number of millimetres").arg(name));
            // The fallback applies only when v is not a double, which after the check above means
            // it is absent.
            return v.toDouble(kDefaultMm);
        };
        return {side(u"left"_s), side(u"top"_s), side(u"right"_s), side(u"bottom"_s)};
    }

    Parameter parameter(const QJsonValue& value) const
    {
        if (!value.isObject())
            fail(u"\"parameter\" must be an object"_s);
        const QJsonObject object = value.toObject();
        checkKeys(object, {u"name"_s, u"type"_s, u"default"_s}, u"\"parameter\""_s);
        // A missing or non-text name reads as empty and so fails the comparison too.
        const QString name = object.value(u"name"_s).toString();
        if (name != kParameterName)
            fail(QStringLiteral("it defines the unknown parameter \"%1\"; the one parameter a "
                                "report may define is \"%2\"")
                     .arg(name, kParameterName));
        Parameter p;
        p.type = choice(object, u"type"_s,
                        QMap<QString, ParameterType>{{u"number"_s, ParameterType::Number},
                                                     {u"text"_s, ParameterType::Text}},
                        ParameterType::Text, u"\"parameter\""_s);
        // The default may be absent, text or a number. A number becomes text through QVariant, so
        // 2.5 becomes "2.5". An absent default converts to an invalid QVariant and so to empty
        // text.
        const QJsonValue fallback = object.value(u"default"_s);
        if (!fallback.isUndefined() && !fallback.isString() && !fallback.isDouble())
            fail(u"the parameter's \"default\" must be a text or a number"_s);
        p.defaultValue = fallback.toVariant().toString();
        return p;
    }

    std::vector<Query> queries(const QJsonValue& value, bool hasParameter) const
    {
        // A missing, non-list or empty "queries" all fail with the same message.
        if (!value.isArray() || value.toArray().isEmpty())
            fail(u"\"queries\" must be a list of at least one query"_s);
        std::vector<Query> out;
        QSet<QString> names;
        for (const QJsonValue& item : value.toArray()) {
            Query q = query(item, hasParameter);
            // Names are compared as written, so "Sales" and "sales" count as two different names.
            // The queries keep their order in the file.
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
            fail(u"each query must be an object"_s);
        const QJsonObject object = value.toObject();
        Query q;
        // The name is read before the other keys are checked so that later messages can name the
        // query.
        q.name = requiredString(object, u"name"_s, u"a query"_s);
        const QString where = QStringLiteral("query \"%1\"").arg(q.name);
        static const QRegularExpression identifier(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
        // The name must look like an identifier and must not be title, today or firstparam, the
        // three names this check rules out.
        if (!identifier.match(q.name).hasMatch() || q.name == "title"_L1 || q.name == "today"_L1 ||
            q.name == kParameterName)
            fail(where + u" needs a name of letters, digits and \"_\" other than title, today "
                         "and firstparam"_s);
        checkKeys(object,
                  {u"name"_s, u"sql"_s, u"serverSql"_s, u"supplied"_s, u"groupBy"_s,
                   u"groupLabels"_s, u"formats"_s},
                  where);
        // A supplied query reads no SQL, so usesParameter stays false for it.
        q.supplied = isSupplied(object, where);
        if (!q.supplied) {
            q.sql = requiredString(object, u"sql"_s, where);
            q.usesParameter = checkSql(q.sql, where, hasParameter);
            if (object.contains(u"serverSql"_s)) {
                q.serverSql = requiredString(object, u"serverSql"_s, where);
                // checkSql comes first in the expression so that serverSql is always checked; with
                // the operands reversed, short-circuiting would skip the check once the plain sql
                // already used the parameter.
                q.usesParameter =
                    checkSql(q.serverSql, where + u" \"serverSql\""_s, hasParameter) ||
                    q.usesParameter;
            }
        }
        // groupBy is not checked here; a value that is not text reads as empty.
        q.groupBy = object.value(u"groupBy"_s).toString();
        q.groupLabels = stringMap(object.value(u"groupLabels"_s), where + u" \"groupLabels\""_s);
        const QMap<QString, ColumnFormat> formats{{u"text"_s, ColumnFormat::Text},
                                                  {u"date"_s, ColumnFormat::Date},
                                                  {u"datetime"_s, ColumnFormat::DateTime},
                                                  {u"money"_s, ColumnFormat::Money}};
        // A "formats" that is not an object reads as empty and raises no error. Columns not listed
        // get Query::format's default, ColumnFormat::Text.
        const QJsonObject formatObject = object.value(u"formats"_s).toObject();
        for (const QString& column : formatObject.keys())
            q.formats.insert(column, choice(formatObject, column, formats, ColumnFormat::Text,
                                            where + u" \"formats\""_s));
        return q;
    }

    // Rows the program gives come as it shows them: there is nothing to read or format.
    bool isSupplied(const QJsonObject& object, const QString& where) const
    {
        // An absent "supplied" means false; any present value must be a boolean.
        const QJsonValue value = object.value(QStringLiteral("supplied"));
        if (!value.isUndefined() && !value.isBool())
            fail(where + QStringLiteral(" \"supplied\" must be true or false"));
        if (!value.toBool())
            return false;
        // A supplied query that also gives sql, serverSql or formats is refused rather than having
        // those entries ignored.
        if (object.contains(QStringLiteral("sql")) ||
            object.contains(QStringLiteral("serverSql")) ||
            object.contains(QStringLiteral("formats")))
            fail(where + QStringLiteral(" takes its rows from the program that runs the report, "
                                        "as shown, and so has no \"sql\" and no \"formats\""));
        return true;
    }

    bool checkSql(const QString& sql, const QString& where, bool hasParameter) const
    {
        // Only a single statement whose first keyword is SELECT or WITH passes. Every named
        // parameter must be :firstparam or :today. For example, "SELECT * FROM t WHERE id =
        // :firstparam" fails when the report defines no parameter.
        const SqlShape shape = inspectSql(sql);
        if (shape.firstKeyword != "SELECT"_L1 && shape.firstKeyword != "WITH"_L1)
            fail(where + u" is not a SELECT"_s);
        if (shape.severalStatements)
            fail(where + u" holds more than one statement"_s);
        // The colon is added here because kParameterName is stored without one, while
        // kTodayParameter already has it.
        const QString bound = u":"_s + kParameterName;
        for (const QString& p : shape.parameters)
            if (p != bound && p != kTodayParameter)
                fail(QStringLiteral("%1 uses the unknown parameter \"%2\"; only %3 and %4 are "
                                    "passed")
                         .arg(where, p, bound, kTodayParameter));
        const bool usesParameter = shape.parameters.contains(bound);
        if (usesParameter && !hasParameter)
            fail(
                QStringLiteral("%1 uses %2 but the report defines no parameter").arg(where, bound));
        return usesParameter;
    }

    // An absent value gives an empty map; every value that is present must be text.
    QMap<QString, QString> stringMap(const QJsonValue& value, const QString& where) const
    {
        if (!value.isUndefined() && !value.isObject())
            fail(where + u" must be an object"_s);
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
        // Giving both the inline and the file form is an error, even when one of them is empty.
        if (hasInline && hasFile)
            fail(QStringLiteral("give \"%1\" or \"%2\", not both").arg(inlineKey, fileKey));
        // A required inline text must be non-empty. An optional one is taken as it is, and a value
        // that is not text reads as empty.
        if (hasInline)
            return required ? requiredString(root, inlineKey, u"the report"_s)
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
        const QString name = requiredString(root, key, u"the report"_s);
        // Rejecting separators, NUL, "." and ".." keeps the path inside the definition's folder;
        // refusing links when reading keeps a link there from pointing elsewhere.
        if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)) ||
            name == "."_L1 || name == ".."_L1)
            fail(QStringLiteral("\"%1\" names \"%2\"; it must be the name of a file beside the "
                                "definition, without a folder")
                     .arg(key, name));
        return Path(name.toStdString());
    }

    // Used both to name the file in errors and, in readFile, to tell the definition apart from the
    // files it names.
    Path file_;
};

} // namespace

// Each call builds a fresh Loader, and nothing is cached between calls.
Definition loadDefinition(const std::filesystem::path& file)
{
    return Loader(file).load();
}

} // namespace vtr::report
