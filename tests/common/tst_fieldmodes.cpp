/*
 * Qt Test suite for the field-mode routines. setfieldmodes switches a window's tagged controls
 * between browsing (true) and editing (false), taking colours from a FieldColours set.
 * checkrequired warns about the first empty required field and focuses it. setbuttons applies an
 * enable mask to a ten-button row. DataWindow builds one dialog holding every tag the routines
 * meet, and isReadOnly, background and readability read back the resulting state. Tags whose
 * leading digit is 1 to 3 give managed classes; "4", "a1" and an absent tag give FieldClass::None.
 */
#include "common/fieldmodes.h"
#include "common/recordbar.h"

#include "support/scriptedplatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

using namespace vtr;
using namespace vtr::common;

namespace {

// A data window with one control of each kind and class that the routines meet.
class DataWindow : public QDialog
{
public:
    // "2 surname" shows that text after the class digit is allowed. The class 2 check box is
    // created so the tests can show that setfieldmodes leaves it alone.
    DataWindow()
    {
        auto* layout = new QVBoxLayout(this);
        add<QLineEdit>("txtOptional", "1");
        add<QLineEdit>("txtRequired", "2 surname");
        add<QLineEdit>("txtPicker", "3");
        auto* combo = add<QComboBox>("cmbRequired", "2");
        combo->addItems({QStringLiteral("  "), QStringLiteral("Adams"), QStringLiteral("Baker")});
        add<QPlainTextEdit>("txtNotes", "1");
        add<QLineEdit>("mskDate", "2")->setInputMask(QStringLiteral("99/99/9999;_"));
        add<QLineEdit>("txtFour", "4");
        add<QLineEdit>("txtLetter", "a1");
        add<QLineEdit>("txtUntagged", "");
        add<QCheckBox>("chkComplete", "2");
        // Each direct child is added to the layout in the order findChildren returns it.
        for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            layout->addWidget(control);
    }

    template <typename Control> Control* control(const char* name) const
    {
        return findChild<Control*>(QLatin1String(name));
    }

    // Fills every class 2 and 3 field except the date box. Index 1 is the first real name in the
    // list, while index 0 is the blank "  " entry.
    void fillRequired()
    {
        control<QLineEdit>("txtRequired")->setText(QStringLiteral("Smith"));
        control<QLineEdit>("txtPicker")->setText(QStringLiteral("Korvane Images"));
        control<QComboBox>("cmbRequired")->setCurrentIndex(1);
    }

private:
    template <typename Control> Control* add(const char* name, const char* tag)
    {
        auto* control = new Control(this);
        control->setObjectName(QLatin1String(name));
        // An empty tag leaves the property unset entirely, rather than setting it to an empty
        // string.
        if (*tag != '\0')
            control->setProperty(kTagProperty, QString::fromLatin1(tag));
        return control;
    }
};

bool isReadOnly(const QWidget* control)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->isReadOnly();
    // A locked drop-down list takes no choice from the keyboard.
    auto* combo = const_cast<QComboBox*>(qobject_cast<const QComboBox*>(control));
    // Presses Down and checks whether the selection moved, then restores the original index so the
    // probe leaves no trace.
    const int before = combo->currentIndex();
    QTest::keyClick(combo, Qt::Key_Down);
    const bool locked = combo->currentIndex() == before;
    combo->setCurrentIndex(before);
    return locked;
}

QColor background(const QWidget* control)
{
    return control->palette().color(QPalette::Base);
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& colour)
{
    const auto channel = [](double c) {
        // Each channel is linear at or below 0.03928 and gamma-expanded with exponent 2.4 above
        // it. White therefore has luminance 1 and black 0.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // The ratio is at least 1 whichever order the colours come in. White against black gives (1 +
    // 0.05) / (0 + 0.05) = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The text against the face as the control paints them in its present state.
double readability(const QWidget* control)
{
    // A disabled control is measured with its Disabled palette group, which is how the disabled
    // date box gets checked.
    const QPalette::ColorGroup group = control->isEnabled() ? QPalette::Active : QPalette::Disabled;
    // A drop-down paints its face with the Button and ButtonText roles rather than Base and Text.
    const bool dropdown = qobject_cast<const QComboBox*>(control) != nullptr;
    const QPalette& palette = control->palette();
    return contrast(palette.color(group, dropdown ? QPalette::ButtonText : QPalette::Text),
                    palette.color(group, dropdown ? QPalette::Button : QPalette::Base));
}

// Expected edit-mode faces are white for class 1 and yellow for classes 2 and 3; the
// administrator's browsing face is green.
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);

} // namespace

class tst_fieldmodes : public QObject
{
    Q_OBJECT

private slots:
    void modesFollowFieldClasses_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("editReadOnly");
        QTest::addColumn<QColor>("editColour");
        QTest::newRow("class 1 text box") << "txtOptional" << false << kWhite;
        QTest::newRow("class 2 with more tag") << "txtRequired" << false << kYellow;
        // A class 3 picker stays read-only even while editing; every class becomes read-only when
        // browsing.
        QTest::newRow("class 3 picker") << "txtPicker" << true << kYellow;
        QTest::newRow("class 2 drop-down") << "cmbRequired" << false << kYellow;
        QTest::newRow("class 1 multi-line") << "txtNotes" << false << kWhite;
    }

    void modesFollowFieldClasses()
    {
        QFETCH(QString, control);
        QFETCH(bool, editReadOnly);
        QFETCH(QColor, editColour);
        DataWindow window;
        const QWidget* box = window.findChild<QWidget*>(control);

        setfieldmodes(window, false, administratorFieldColours());
        QCOMPARE(isReadOnly(box), editReadOnly);
        QCOMPARE(background(box), editColour);
        QVERIFY(box->isEnabled());

        setfieldmodes(window, true, administratorFieldColours());
        QCOMPARE(isReadOnly(box), true);
        QCOMPARE(background(box), kGreen);
        QVERIFY(box->isEnabled());

        setfieldmodes(window, true, clientFieldColours());
        // Only the colour set changes here; the client's browsing face must come from
        // clientFieldColours.
        QCOMPARE(background(box), clientFieldColours().browsing);
    }

    void dateBoxesAreDisabledNotLocked()
    {
        DataWindow window;
        auto* date = window.control<QLineEdit>("mskDate");
        // Date boxes are disabled rather than made read-only when browsing. When editing they are
        // enabled, writable and coloured as class 2.
        setfieldmodes(window, true, clientFieldColours());
        QVERIFY(!date->isEnabled());
        QCOMPARE(background(date), clientFieldColours().browsing);
        setfieldmodes(window, false, clientFieldColours());
        QVERIFY(date->isEnabled());
        QVERIFY(!date->isReadOnly());
        QCOMPARE(background(date), kYellow);
    }

    // Browsing keeps every managed field legible, the disabled date box included.
    void browsingFieldsStayReadable()
    {
        DataWindow window;
        window.show();
        for (const FieldColours& colours : {clientFieldColours(), administratorFieldColours()}) {
            setfieldmodes(window, true, colours);
            for (const char* name : {"txtOptional", "txtRequired", "txtPicker", "cmbRequired",
                                     "txtNotes", "mskDate"}) {
                const QWidget* control = window.control<QWidget>(name);
                // 4.5 is the WCAG minimum contrast for normal text.
                QVERIFY2(readability(control) >= 4.5, name);
                QCOMPARE(background(control), colours.browsing);
            }
        }
    }

    void unmanagedControlsAreLeftAlone()
    {
        DataWindow window;
        const QStringList unmanaged{QStringLiteral("txtFour"), QStringLiteral("txtLetter"),
                                    QStringLiteral("txtUntagged")};
        for (const QString& name : unmanaged)
            QCOMPARE(fieldclass(*window.findChild<QWidget*>(name)), FieldClass::None);
        const QColor untouched = background(window.control<QLineEdit>("txtFour"));
        auto* check = window.control<QCheckBox>("chkComplete");
        // The check box palette is copied before the mode change so it can be compared exactly
        // afterwards.
        const QPalette checkPalette = check->palette();

        setfieldmodes(window, true, administratorFieldColours());
        for (const QString& name : unmanaged) {
            const auto* line = window.findChild<QLineEdit*>(name);
            QVERIFY(!line->isReadOnly());
            QCOMPARE(background(line), untouched);
        }
        QVERIFY(check->isEnabled());
        QCOMPARE(check->palette(), checkPalette);
    }

    void checkrequiredReportsFirstEmptyField_data()
    {
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("focused");
        QTest::newRow("all filled") << QString() << QString();
        // Three spaces count as empty, so a whitespace-only text fails the check.
        QTest::newRow("three blanks") << "txtRequired"
                                      << "txtRequired";
        QTest::newRow("picker empty") << "txtPicker"
                                      << "txtPicker";
        QTest::newRow("blank list entry") << "cmbRequired"
                                          << "cmbRequired";
        // When two fields are empty, the message and focus go only to txtRequired.
        QTest::newRow("two empty") << "txtRequired,txtPicker"
                                   << "txtRequired";
    }

    void checkrequiredReportsFirstEmptyField()
    {
        QFETCH(QString, emptied);
        QFETCH(QString, focused);
        DataWindow window;
        window.fillRequired();
        // Names that are not line edits empty the drop-down by choosing its blank entry at index
        // 0.
        for (const QString& name : emptied.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (auto* line = window.findChild<QLineEdit*>(name))
                line->setText(QStringLiteral("   "));
            else
                window.control<QComboBox>("cmbRequired")->setCurrentIndex(0);
        }
        test::ScriptedMessageBoxes boxes;

        // checkrequired returns true and shows nothing when all fields are filled. Otherwise it
        // shows exactly one box, formatted by describe as title, icon and text.
        QCOMPARE(checkrequired(window, boxes), focused.isEmpty());
        if (focused.isEmpty()) {
            QVERIFY(boxes.shown().empty());
            return;
        }
        QCOMPARE(boxes.shown().size(), 1u);
        QCOMPARE(test::describe(boxes.shown().front()),
                 QStringLiteral(
                     "Data Error | exclamation | You have not completed all required fields"));
        QCOMPARE(window.focusWidget(), window.findChild<QWidget*>(focused));
    }

    void checkrequiredIgnoresDateBoxesAndUntaggedWindows()
    {
        DataWindow window;
        // The class 2 date box stays empty here, yet the check still passes.
        window.fillRequired(); // the class 2 date box stays empty
        test::ScriptedMessageBoxes boxes;
        QVERIFY(checkrequired(window, boxes));

        QDialog plain;
        new QLineEdit(&plain);
        // A window whose controls carry no tags passes the check, and switching it to browsing
        // also shows no message.
        QVERIFY(checkrequired(plain, boxes));
        setfieldmodes(plain, true, clientFieldColours());
        QVERIFY(boxes.shown().empty());
    }

    void setbuttonsAppliesTrimmedMaskAndLeavesTheRest()
    {
        QWidget window;
        std::array<QPushButton*, 10> cmdbutton{};
        for (std::size_t i = 0; i < cmdbutton.size(); ++i) {
            cmdbutton[i] = new QPushButton(&window);
            // Even-indexed buttons start enabled, so any button the mask skips keeps a
            // recognisable state.
            cmdbutton[i]->setEnabled(i % 2 == 0);
        }

        // Surrounding spaces are trimmed, leaving "011": button 0 is disabled, buttons 1 and 2 are
        // enabled, and buttons 3 onward keep their state.
        setbuttons(cmdbutton, u"  011  ");
        QVERIFY(!cmdbutton[0]->isEnabled());
        QVERIFY(cmdbutton[1]->isEnabled());
        QVERIFY(cmdbutton[2]->isEnabled());
        for (std::size_t i = 3; i < cmdbutton.size(); ++i)
            QCOMPARE(cmdbutton[i]->isEnabled(), i % 2 == 0);

        // Mask characters beyond the tenth button are ignored.
        setbuttons(cmdbutton, u"1000000001xx"); // longer than the row
        QVERIFY(cmdbutton[0]->isEnabled());
        QVERIFY(!cmdbutton[5]->isEnabled());
        QVERIFY(cmdbutton[9]->isEnabled());
    }
};

QTEST_MAIN(tst_fieldmodes)
#include "tst_fieldmodes.moc"
