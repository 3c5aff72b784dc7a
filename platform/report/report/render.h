#pragma once

#include <QDate>
#include <QString>

#include <vector>

namespace vtr::report {

struct Definition;
struct Table;

// Why a mustache template cannot be used, or empty when it can.
QString templateError(const QString& templateText);

// Fills the definition's template with the tables; every value is HTML-escaped.
QString renderHtml(const Definition& definition, const std::vector<Table>& tables,
                   const QString& parameter, QDate printed);

} // namespace vtr::report
