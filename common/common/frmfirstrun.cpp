/*
 * Shows the licence agreement and records refusal in the program. The constructor lays out a
 * read-only text box over two buttons and loads the agreement from EULA.txt in the installation
 * folder. "I Agree" accepts. "I Do Not Agree", Escape and closing the window all go through
 * reject, which clears startok.
 */
#include "common/frmfirstrun.h"

#include "common/program.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

namespace vtr::common {

frmfirstrun::frmfirstrun(Program& program, QWidget* parent)
    : QDialog(parent), txtEULA(new QPlainTextEdit(this)),
      cmdEULAYes(new QPushButton(QStringLiteral("I &Agree"), this)),
      cmdEULANo(new QPushButton(QStringLiteral("I &Do Not Agree"), this)), program_(program)
{
    setWindowTitle(QStringLiteral("Welcome to Ostrevan Lite"));
    txtEULA->setObjectName(QStringLiteral("txtEULA"));
    cmdEULAYes->setObjectName(QStringLiteral("cmdEULAYes"));
    cmdEULANo->setObjectName(QStringLiteral("cmdEULANo"));
    txtEULA->setReadOnly(true);
    // The scroll bar always shows, so the user can see at a glance that the text goes on.
    txtEULA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEULA->setMinimumSize(480, 320);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdEULAYes);
    buttons->addWidget(cmdEULANo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtEULA);
    layout->addLayout(buttons);

    connect(cmdEULAYes, &QPushButton::clicked, this, &frmfirstrun::accept);
    connect(cmdEULANo, &QPushButton::clicked, this, &frmfirstrun::reject);
    // Loaded last, once txtEULA exists and program_ is set.
    loadAgreement();
}

void frmfirstrun::loadAgreement()
{
    // A missing or unreadable file leaves the agreement empty; the buttons still work.
    QFile file(QDir(program_.platform().installFolder).filePath(QStringLiteral("EULA.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QString text;
    while (!in.atEnd())
        text += in.readLine() + QLatin1Char('\n');
    txtEULA->setPlainText(text);
}

void frmfirstrun::reject()
{
    // Closing the window without agreeing is no agreement.
    program_.startok = false;
    // startok is cleared before closing, so the caller sees it as soon as exec returns.
    QDialog::reject();
}

} // namespace vtr::common
