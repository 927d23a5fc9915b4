// The positions file's grid line.
#include "model/GridDefinition.h"
#include "model/GridGeometry.h"
#include "model/SurveyGridValues.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

// The line holds latitude, longitude, spacing X, spacing Y, orientation, size X and size Y. Commas
// and semicolons both separate, blanks around them don't count and an eighth value is ignored.
TEST(GridDefinition, ReadsTheSevenValues)
{
    for (const char* line : {"45.5,-73.25,10,5,30,40,20", "45.5;-73.25;10;5;30;40;20",
                             "45.5 , -73.25 , 10 , 5 , 30 , 40 , 20", "  45.5,-73.25,10,5,30,40,20,extra"}) {
        std::istringstream in(line);
        GridDefinition g;
        in >> g;
        double lat = 0, lon = 0, sx = 0, sy = 0;
        std::int32_t nx = 0, ny = 0;
        g.getOrigin(lat, lon);
        g.getSpacing(sx, sy);
        g.getSize(nx, ny);
        EXPECT_EQ(lat, 45.5) << line;
        EXPECT_EQ(lon, -73.25) << line;
        EXPECT_EQ(sx, 10) << line;
        EXPECT_EQ(sy, 5) << line;
        EXPECT_EQ(g.getOrientation(), 30) << line;
        EXPECT_EQ(nx, 40) << line;
        EXPECT_EQ(ny, 20) << line;
        EXPECT_EQ(g.getOrigin().Latitude(), 45.5);
        // The frame puts the orientation ahead of the spacings, so the values can't be copied over
        // in file order.
        EXPECT_TRUE(g.frame() == (GridFrame{makeGeoCoords(45.5, -73.25), 30, 10, 5, 40, 20})) << line;
    }
}

TEST(SurveyGridValues, FrameInAndOut)
{
    SurveyGridValues values;
    values.parameters.sizeX = 7;
    const GridFrame frame{makeGeoCoords(45.5, -73.25), 30, 10, 5, 40, 20};
    values.setFrame(frame);
    EXPECT_TRUE(values.frame() == frame);
    EXPECT_EQ(values.sizeX, 40u);
    EXPECT_EQ(values.parameters.sizeX, 7) << "the name field's copy is not the applied grid";
    // The frame's sizes are signed and the stored ones unsigned, so negative sizes have to become
    // 0 before the conversion.
    values.setFrame({makeGeoCoords(45.5, -73.25), 30, 10, 5, -1, -5});
    EXPECT_EQ(values.sizeX, 0u) << "no wrap to a huge unsigned size";
    EXPECT_EQ(values.sizeY, 0u);
}

// Six values, an empty line and letters in place of numbers raise the same exception, so a caller
// can't tell them apart by its text.
TEST(GridDefinition, MissingOrBadValuesRaiseTheReadError)
{
    for (const char* line : {"45.5,-73.25,10,5,30,40", "", "a,b,c,d,e,f,g"}) {
        std::istringstream in(line);
        GridDefinition g;
        try {
            in >> g;
            FAIL() << line;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "error in reading grid") << line;
        }
    }
    // A definition not yet read from a stream holds zeros.
    GridDefinition fresh;
    double sx = 1, sy = 1;
    fresh.getSpacing(sx, sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(fresh.getOrientation(), 0);
}

} // namespace
