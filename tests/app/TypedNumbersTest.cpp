// Numbers typed into the main window's fields and the survey-grid dialog are kept as typed, or
// the key is refused where the user sees it; under a point and a comma decimal separator.
#include "support/AppFixture.h"

#include <QLocale>
#include <QTest>
#include <QToolTip>

#include <functional>

namespace {

class TypedNumbersTest : public AppTest {
protected:
    // The field's text after `keys` were typed into it emptied, and the refusal shown, if any.
    struct Typed {
        QString text;
        QString refusal;
    };
    Typed type(QWidget& field, const QString& keys)
    {
        // A tip fades: the next case starts without one.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
        if (auto* edit = qobject_cast<QLineEdit*>(&field))
            edit->clear();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(&field))
            spin->clear();
        QTest::keyClicks(&field, keys);
        const QString text = qobject_cast<QLineEdit*>(&field) ? qobject_cast<QLineEdit*>(&field)->text()
                                                              : qobject_cast<QAbstractSpinBox*>(&field)->text();
        return {text, QToolTip::isVisible() ? QToolTip::text() : QString()};
    }
};

TEST_F(TypedNumbersTest, FieldsKeepTheNumberTypedOrSayWhyAKeyWasRefused)
{
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString point = locale.decimalPoint();
        // "." in a case stands for the user's decimal separator.
        auto typedAs = [&](const char* text) { return QString::fromLatin1(text).replace(QLatin1Char('.'), point); };
        start();
        createGrid();
        dialog->show();
        // The fixed CB's fields take keys once "∞" is off.
        child<QRadioButton>("CurrentDipoleRadioButton")->click();
        child<QCheckBox>("infXY")->setChecked(false);
        const Anomaly& target = main->session().target();
        struct Case {
            const char* field;
            bool inDialog;
            const char* keys;
            const char* text;                 // what the field keeps
            const char* refusedField;         // the field the refusal names; nullptr: nothing refused
            std::function<double()> kept;     // the value the program took, when it takes it at once
            double value;
        };
        const Case cases[] = {
            {"XAnomalyEdit", false, "12.7", "12.7", nullptr, [&] { return target.getX(); }, 12.7},
            {"YAnomalyEdit", false, "-5", "-5", nullptr, [&] { return target.getY(); }, -5},
            {"TopAnomalyEdit", false, "2.5", "2.5", nullptr, [&] { return target.getTop(); }, 2.5},
            {"WidthAnomalyEdit", false, "-5", "5", "Size X", [&] { return target.getWidth(); }, 5},
            {"HeightAnomalyEdit", false, "40.25", "40.25", nullptr, [&] { return target.getHeight(); }, 40.25},
            {"DepthAnomalyEdit", false, "10x", "10", "Size Z", [&] { return target.getDepth(); }, 10},
            {"XAnomalyEdit", false, "12345", "1234", "Origin X", [&] { return target.getX(); }, 1234},
            {"NextKelverIdKelverInputEdit", false, "12345", "12345", nullptr, nullptr, 0},
            {"NextKelverIdKelverInputEdit", false, "1.5", "15", "Next Kelver ID", nullptr, 0},
            {"SpinEdit1", false, "2.5", "25", "Survey number", nullptr, 0},
            {"InfinitePoleXEdit", false, "-12.5", "-125", "X [m]", nullptr, 0},
            {"AzimuthEdit", true, "30.5", "30.5", nullptr, nullptr, 0},
            {"AzimuthEdit", true, "-30", "-30", nullptr, nullptr, 0},
            {"XGridSpacingEdit", true, "12.25", "12.25", nullptr, nullptr, 0},
            {"XGridSizeEdit", true, "12.5", "125", "Grid size X", nullptr, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.keys);
            QWidget* field = c.inDialog ? dialogChild<QWidget>(c.field) : child<QWidget>(c.field);
            ASSERT_NE(field, nullptr);
            const Typed typed = type(*field, typedAs(c.keys));
            EXPECT_EQ(typed.text, typedAs(c.text));
            if (c.refusedField) {
                EXPECT_TRUE(typed.refusal.startsWith(QLatin1String(c.refusedField))) << typed.refusal.toStdString();
            } else {
                EXPECT_TRUE(typed.refusal.isEmpty()) << typed.refusal.toStdString();
            }
            if (c.kept) {
                EXPECT_EQ(c.kept(), c.value);
            }
        }

        // The dialog's numbers are taken as typed on OK.
        type(*dialogChild<QWidget>("AzimuthEdit"), typedAs("30.5"));
        type(*dialogChild<QWidget>("XGridSpacingEdit"), typedAs("12.25"));
        type(*dialogChild<QWidget>("XGridSizeEdit"), typedAs("12"));
        dialog->OkSpeedButtonClick();
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        EXPECT_EQ(main->session().values().azimuth, 30.5);
        EXPECT_EQ(main->session().values().spacingX, 12.25);
        EXPECT_EQ(main->session().grid().getAzimuth(), 30.5);
        stop();
    }
    QLocale::setDefault(saved);
}

} // namespace
