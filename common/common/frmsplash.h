#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vtr::common {

class Program;

// The splash window shown during start-up, or the about box with ShowAsSplash false.
class frmsplash : public QDialog
{
    Q_OBJECT

public:
    frmsplash(Program& program, bool ShowAsSplash, QWidget* parent = nullptr);

    bool ShowAsSplash() const { return showAsSplash_; }
    // Shows the window without blocking and paints it at once.
    void showPainted();
    // Puts `text` on the progress line and paints it at once, so it shows while busy.
    void setprogress(const QString& text);

    QLabel* Picture3;
    QLabel* Label1;        // name and version
    QLabel* Label2;        // product line
    QLabel* Label3;        // progress line
    QPushButton* Command1; // Exit
    QPushButton* cmdie;    // the maker's web site

private:
    void buildLayout();
    void placeAboveCentre();
    void openWebsite();

    Program& program_;
    const bool showAsSplash_;
};

// "VTR Client v2.3.7"
QString versionline(const QString& programName, int major, int minor, int revision);

} // namespace vtr::common
