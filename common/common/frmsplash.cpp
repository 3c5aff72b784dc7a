/*
 * Builds the start-up splash and the about box as one dialog. The constructor fills the picture
 * and text lines, lays them out, then places the window; the flag passed in decides whether the
 * progress line or the Exit and web-site buttons show. During start-up a caller uses showPainted
 * once and then setprogress for each step, and both paint at once because the event loop is not
 * running then. The web-site button reports a failed open through the program's message seam.
 */
#include "common/frmsplash.h"

#include "common/program.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace vtr::common {

namespace {

// The address the web-site button opens; it is also quoted in the message shown when opening
// fails.
const QUrl kWebsite(QStringLiteral("https://korvane.example/"));
// Twips are 1/1440 inch, so at 96 logical dots per inch the 500 twips come to 500 * 96 / 1440 = 33
// pixels after integer division.
constexpr int kTwipsAboveCentre = 500;
constexpr int kTwipsPerInch = 1440;
// Upper bound on how long showPainted waits for the window system to expose the window.
constexpr qint64 kExposeWaitMs = 1000;

// Draws the 96 by 96 picture in code: a top-to-bottom gradient fills every pixel, then come a
// white frame inset 12 pixels and the centred name text.
QPixmap productPicture()
{
    QPixmap picture(96, 96);
    QLinearGradient sky(0, 0, 0, 96);
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(200, 140, 60));
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), sky);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawRect(12, 12, 72, 72);
    painter.setFont(QFont(QStringLiteral("Sans"), 20, QFont::Bold));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("VTR"));
    return picture;
}

} // namespace

QString versionline(const QString& programName, int major, int minor, int revision)
{
    return QStringLiteral("%1 v%2.%3.%4").arg(programName).arg(major).arg(minor).arg(revision);
}

frmsplash::frmsplash(Program& program, bool ShowAsSplash, QWidget* parent)
    : QDialog(parent), Picture3(new QLabel(this)), Label1(new QLabel(this)),
      Label2(new QLabel(this)), Label3(new QLabel(this)),
      Command1(new QPushButton(QStringLiteral("&Exit"), this)),
      cmdie(new QPushButton(QStringLiteral("Korvane Website"), this)), program_(program),
      showAsSplash_(ShowAsSplash)
{
    setWindowTitle(program.identity().title);
    // The window stays above other windows, so windows opened during start-up do not cover it.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    Picture3->setPixmap(productPicture());
    Label1->setText(versionline(program.identity().name, VTR_VERSION_MAJOR, VTR_VERSION_MINOR,
                                VTR_VERSION_PATCH));
    Label2->setText(QString());
    Label3->setText(showAsSplash_ ? QStringLiteral("Initializing application. Please wait...")
                                  : QString());
    // In splash mode both buttons are hidden and the window offers no way to close it; the about
    // box shows them.
    Command1->setVisible(!showAsSplash_);
    cmdie->setVisible(!showAsSplash_);
    // Layout must come before placement: placeAboveCentre centres by width() and height(), which
    // are only final after buildLayout's adjustSize.
    buildLayout();
    placeAboveCentre();

    connect(Command1, &QPushButton::clicked, this, &frmsplash::close);
    connect(cmdie, &QPushButton::clicked, this, &frmsplash::openWebsite);
}

void frmsplash::buildLayout()
{
    // These object names let findChild locate each widget by name.
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Command1->setObjectName(QStringLiteral("Command1"));
    cmdie->setObjectName(QStringLiteral("cmdie"));
    // The progress line is at least 320 pixels wide, which also holds the whole window at least
    // that wide.
    Label3->setMinimumWidth(320);

    auto* lines = new QVBoxLayout;
    lines->addWidget(Label1);
    lines->addWidget(Label2);
    lines->addWidget(Label3);
    lines->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdie);
    buttons->addWidget(Command1);
    lines->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Picture3);
    layout->addLayout(lines);
    // Sizes the dialog to its layout now, before it is shown, so placement can use the real size.
    adjustSize();
}

void frmsplash::placeAboveCentre()
{
    const QScreen* screen = this->screen();
    // With no screen, the window keeps whatever position the window system gives it.
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    const int aboveCentre =
        kTwipsAboveCentre * static_cast<int>(screen->logicalDotsPerInchY()) / kTwipsPerInch;
    // Centres on the whole screen geometry, then raises the window by the twips distance: on a
    // 1080-high screen, a 200-high window raised 33 pixels gets y = (1080 - 200) / 2 - 33 = 407.
    move(area.x() + (area.width() - width()) / 2,
         area.y() + (area.height() - height()) / 2 - aboveCentre);
}

void frmsplash::showPainted()
{
    show();
    // A window is painted only once the window system has exposed it; start-up blocks
    // right after this, so wait briefly for that here.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // User input stays queued, so clicks and keys are not handled while the window waits to
        // appear.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if ((windowHandle() != nullptr && windowHandle()->isExposed()) ||
            waited.elapsed() >= kExposeWaitMs)
            break;
        // A short sleep between polls keeps the loop from spinning.
        QThread::msleep(5);
    }
    // repaint paints synchronously, unlike update, which would wait for the event loop.
    repaint();
}

void frmsplash::setprogress(const QString& text)
{
    Label3->setText(text);
    // Painted at once because the caller keeps the event loop busy until start-up ends.
    repaint();
}

void frmsplash::openWebsite()
{
    // A failed open is only reported, and the about box stays open.
    if (!program_.platform().openUrl(kWebsite))
        program_.message(
            this, {program_.identity().name, MessageIcon::Information,
                   QStringLiteral("The web site %1 could not be opened").arg(kWebsite.toString())});
}

} // namespace vtr::common
