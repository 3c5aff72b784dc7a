#pragma once

#include <QString>
#include <QStringList>

namespace vtr::report {

// What a query's text holds once literals, quoted names and comments are set aside.
struct SqlShape
{
    // The first keyword, upper-cased ("SELECT", "WITH", ...).
    QString firstKeyword;
    // Text follows a semicolon: more than one statement.
    bool severalStatements = false;
    // Every parameter as written: ":firstparam", "?", "@x", ...
    QStringList parameters;
};

SqlShape inspectSql(const QString& sql);

} // namespace vtr::report
