// The coordinate option: menu, stored setting and the texts that follow it.
#include "support/AppFixture.h"

// Switches the coordinate option through its menu actions and compares the origin text with
// toDisplayString for the same origin and format. The tests cover a window with a grid, one
// without, and an origin text that cannot be read. In each case the form changes, and a message
// appears only for the unreadable text.
TEST_F(AppTest, CoordinateOptionRewritesTheOriginText)
{
    start();
    createGrid();
    const GeoCoords origin = dialog->getOrigin();
    struct Case {
        QAction* action;
        CoordinateFormat format;
    };
    // UTM comes twice in a row, so choosing the option already in force must leave the text and
    // the origin intact.
    const Case cases[] = {{child<QAction>("LatLongDMSAction"), CoordinateFormat::LatLongDms},
                          {child<QAction>("UTMAction"), CoordinateFormat::Utm},
                          {child<QAction>("UTMAction"), CoordinateFormat::Utm},
                          {child<QAction>("LatLongDecimalAction"), CoordinateFormat::LatLongDecimal}};
    for (const Case& c : cases) {
        c.action->trigger();
        EXPECT_EQ(main->coordinateForm, c.format);
        EXPECT_EQ(main->gpsOption, static_cast<std::int32_t>(c.format));
        const QString text = dialogChild<QLineEdit>("CoordinatesEdit")->text();
        EXPECT_EQ(text, toDisplayString(origin, c.format, false)) << int(c.format);
        // The origin is read again from its own text each time, so it stays where it was.
        EXPECT_NEAR(dialog->getOrigin().Latitude(), origin.Latitude(), 1e-4);
    }
    // Guards the loop against proving nothing: if two formats gave the same text, a missing
    // rewrite could go unnoticed.
    EXPECT_NE(toDisplayString(origin, CoordinateFormat::LatLongDms, false), toDisplayString(origin, CoordinateFormat::Utm, false));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, CoordinateOptionWithoutAGridRefreshesWithoutError)
{
    start();
    child<QAction>("UTMAction")->trigger();
    EXPECT_EQ(main->coordinateForm, CoordinateFormat::Utm);
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->text(), toDisplayString(dialog->getOrigin(), CoordinateFormat::Utm, false));
    EXPECT_TRUE(dialogChild<QLineEdit>("CoordinatesEdit")->text().startsWith(QStringLiteral("31n")));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, UnreadableOriginTextIsReportedOnceWhenTheFormChanges)
{
    start();
    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("not a place"));
    // Read after the bad text is in place, so the later comparison shows that changing the form
    // does not disturb what getOrigin gives for unreadable text.
    const GeoCoords before = dialog->getOrigin();
    child<QAction>("LatLongDMSAction")->trigger();
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->text(), QStringLiteral("not a place"));
    EXPECT_EQ(dialog->getOrigin().Latitude(), before.Latitude());
    EXPECT_EQ(main->coordinateForm, CoordinateFormat::LatLongDms);
}
