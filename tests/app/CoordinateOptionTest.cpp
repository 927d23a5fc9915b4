// The coordinate option: menu, stored setting and the texts that follow it.
#include "AppFixture.h"

TEST_F(AppTest, CoordinateOptionRewritesTheOriginText)
{
    start();
    createGrid();
    const GeoCoords origin = dialog->getOrigin();
    struct Case {
        QAction* action;
        CoordinateFormat format;
    };
    const Case cases[] = {{child<QAction>("LatLongDMSAction"), 1}, {child<QAction>("UTMAction"), 3}, {child<QAction>("UTMAction"), 3},
                          {child<QAction>("LatLongDecimalAction"), 0}};
    for (const Case& c : cases) {
        c.action->trigger();
        EXPECT_EQ(main->coordinateForm, c.format);
        EXPECT_EQ(main->gpsOption, c.format);
        const QString text = dialogChild<QLineEdit>("CoordinatesEdit")->text();
        EXPECT_EQ(text, toDisplayString(origin, c.format, false)) << int(c.format);
        // The origin is read again from its own text each time, so it stays where it was.
        EXPECT_NEAR(dialog->getOrigin().Latitude(), origin.Latitude(), 1e-4);
    }
    EXPECT_NE(toDisplayString(origin, 1, false), toDisplayString(origin, 3, false));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, CoordinateOptionWithoutAGridRefreshesWithoutError)
{
    start();
    child<QAction>("UTMAction")->trigger();
    EXPECT_EQ(main->coordinateForm, 3);
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->text(), toDisplayString(dialog->getOrigin(), 3, false));
    EXPECT_TRUE(dialogChild<QLineEdit>("CoordinatesEdit")->text().startsWith(QStringLiteral("31n")));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, UnreadableOriginTextIsReportedOnceWhenTheFormChanges)
{
    start();
    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("not a place"));
    const GeoCoords before = dialog->getOrigin();
    child<QAction>("LatLongDMSAction")->trigger();
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->text(), QStringLiteral("not a place"));
    EXPECT_EQ(dialog->getOrigin().Latitude(), before.Latitude());
    EXPECT_EQ(main->coordinateForm, 1);
}
