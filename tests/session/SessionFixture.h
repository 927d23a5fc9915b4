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
    void SetUp() override
    {
        session.bindSurface(surface);
        session.addListener(&listener);
        // The record a survey file keeps beside the grid, as the dialog's designed values give it.
        SurveyGridValues preset;
        preset.parameters.sizeX = 40;
        preset.parameters.sizeY = 20;
        preset.parameters.spacingX = 50;
        preset.parameters.spacingY = 50;
        preset.parameters.origin = frame().origin;
        session.presetValues(preset);
    }

    GridFrame frame(double azimuth = 0, double spacing = 50, int sizeX = 40, int sizeY = 20) const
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
        explicit Fresh(const GridFrame& frame)
        {
            session.bindSurface(shown);
            session.applyFrame(frame);
        }
        HeadlessSurface shown;
        SurveySession session;
    };

    HeadlessSurface surface;
    ScriptedPrompt prompt;
    SurveySession session;
    RecordingListener listener;
};
