#pragma once

#include "session/SurveySession.h"
#include "support/HeadlessSurface.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records what the session told its listener, in order.
struct RecordingListener : SurveySessionListener {
    std::vector<std::string> heard;
    void gridReplaced() override { heard.push_back("replaced"); }
    void gridReshaped() override { heard.push_back("reshaped"); }
    void cellsChanged() override { heard.push_back("cells"); }
    void targetChanged() override { heard.push_back("target"); }
    void pathChanged() override { heard.push_back("path"); }
};

// A session on a headless string grid, with a grid of 40 x 20 nodes applied.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { session.addListener(&listener); }

    // The record a survey file keeps beside the grid, as the dialog's designed values give it.
    static SurveyGridValues preset()
    {
        SurveyGridValues values;
        values.parameters.sizeX = 40;
        values.parameters.sizeY = 20;
        values.parameters.spacingX = 50;
        values.parameters.spacingY = 50;
        values.parameters.origin = frame().origin;
        return values;
    }

    static GridFrame frame(double azimuth = 0, double spacing = 50, int sizeX = 40, int sizeY = 20)
    {
        GridFrame f;
        f.origin = makeGeoCoords(45.2, 3.1);
        f.azimuth = azimuth;
        f.spacingX = spacing;
        f.spacingY = spacing;
        f.sizeX = sizeX;
        f.sizeY = sizeY;
        return f;
    }

    // A session of its own on its own headless grid, with `frame` applied.
    struct Fresh {
        explicit Fresh(const GridFrame& frame) { session.applyFrame(frame); }
        HeadlessSurface shown;
        SurveySession session{shown};
    };

    HeadlessSurface surface;
    ScriptedPrompt prompt;
    SurveySession session{surface, preset()};
    RecordingListener listener;
};
