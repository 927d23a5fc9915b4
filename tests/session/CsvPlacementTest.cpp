// The grid of a positions CSV's definition, taken exactly.
#include "SessionFixture.h"

#include "model/GridDefinition.h"

#include <sstream>

namespace {

class GridFittingTest : public SessionTest {
protected:
    void startWithGrid(double azimuth, double spacing = 50) { session.applyFrame(frame(azimuth, spacing)); }
};

} // namespace

TEST_F(GridFittingTest, GridDefinitionGivesTheValuesExactly)
{
    // The starting azimuth 0 and spacing 50 differ from the text's 12.5, 25 and 30, so a value
    // left over from the session fails the checks below.
    startWithGrid(0);
    session.setGridName("Site");
    // In order: latitude, longitude, spacing X and Y, azimuth, size X and Y. It holds no name, so
    // "Site" can only come from the session's values.
    std::istringstream text("45.5,3.5,25,30,12.5,10,12");
    GridDefinition definition;
    text >> definition;
    const SurveyGridValues values = valuesFromDefinition(definition, session.values());
    EXPECT_EQ(values.sizeX, 10u);
    EXPECT_EQ(values.sizeY, 12u);
    EXPECT_EQ(values.spacingX, 25.0);
    EXPECT_EQ(values.spacingY, 30.0);
    EXPECT_EQ(values.azimuth, 12.5);
    EXPECT_EQ(values.origin.Latitude(), 45.5);
    EXPECT_EQ(values.parameters.nameText(), "Site");
    session.applyFrame(values.frame());
    // The grid counts one more than the values' size: 10 gives 11.
    EXPECT_EQ(session.grid().getSizeX(), 11);
    EXPECT_EQ(session.grid().getSpacingY(), 30.0);
    EXPECT_EQ(session.grid().getAzimuth(), 12.5);
    EXPECT_TRUE(prompt.messages.empty());
}
