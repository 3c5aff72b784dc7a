#pragma once

#include "reportviewer/viewer.h"

#include <QPrinter>
#include <QStringList>
#include <QTest>

#include <deque>

namespace vtr::test {

// Answers the viewer's questions from a script and records its errors.
class ScriptedViewerDialogs : public report::ViewerDialogs
{
public:
    QString saveFileName(QWidget*, const QString&, const QString& suggested,
                         const QString&) override
    {
        suggestions.push_back(suggested);
        const QString answer = fileNames.empty() ? QString() : fileNames.front();
        if (!fileNames.empty())
            fileNames.pop_front();
        return answer;
    }

    bool setUpPrinter(QWidget*, QPrinter& printer) override
    {
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return true;
    }

    void showError(QWidget*, const QString& message) override { errors.push_back(message); }

    std::deque<QString> fileNames;
    QString printTo;
    QStringList suggestions;
    QStringList errors;
};

// Runs the window's events until the viewer has laid out every page; false after 60 seconds.
inline bool laidOut(const report::ReportViewer& viewer)
{
    return QTest::qWaitFor([&] { return viewer.layoutFinished(); }, 60000);
}

} // namespace vtr::test
