/*
 * Stands in for a printer, sorting what is drawn by page and failing on request. A successful
 * beginDocument() opens the first page and each successful newPage() another; drawing goes to the
 * last one, so it needs a begun document. Ending or aborting only counts, so the pages stay for
 * the test to inspect.
 */
#pragma once

#include "platform/canvas/PrintCanvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Records a job: its pages, the boxes and texts drawn on each, and how it ended.
class RecordingPrintCanvas : public PrintCanvas {
public:
    struct Text {
        int x;
        int y;
        std::string text;
    };
    struct Page {
        std::vector<PrintRect> boxes;
        std::vector<PrintRect> frames;
        std::vector<Text> texts;
    };

    RecordingPrintCanvas(int width, int height) : width(width), height(height) {}

    bool beginDocument() override
    {
        ++begun;
        if (refuseBegin)
            return false;
        pages.emplace_back();
        return true;
    }
    bool newPage() override
    {
        ++newPages;
        // The count includes refused calls and starts at 1, so the default 0 refuses none. With 2,
        // the first call adds a page and the second returns false, leaving two pages in all.
        if (newPages == refuseNewPageAt)
            return false;
        pages.emplace_back();
        return true;
    }
    bool endDocument() override
    {
        ++ended;
        return true;
    }
    void abortDocument() override { ++aborted; }
    QString errorString() const override { return QStringLiteral("recorded failure"); }
    int pageWidth() const override { return width; }
    int pageHeight() const override { return height; }
    int resolution() const override { return 600; }
    void setFont(const PrintFont&) override {}
    void setBrushColor(std::uint32_t rgb) override { brush = rgb; }
    void rectangle(const PrintRect& rect) override
    {
        // The brush keeps its colour across calls and pages, so it must be set back to white after
        // a frame. A mismatch fails the test, but the box is still recorded.
        EXPECT_EQ(brush, printWhite) << "boxes are filled white";
        pages.back().boxes.push_back(rect);
    }
    void frameRect(const PrintRect& rect) override
    {
        EXPECT_EQ(brush, printBlack) << "frames are black";
        pages.back().frames.push_back(rect);
    }
    void textOut(int x, int y, const QString& text) override
    {
        // Only an exact match throws, before the text is recorded; an empty throwOnText turns this
        // off.
        if (!throwOnText.empty() && text.toStdString() == throwOnText)
            throw std::runtime_error("canvas broke");
        pages.back().texts.push_back({x, y, text.toStdString()});
    }
    void line(int, int, int, int) override {}

    int width;
    int height;
    std::vector<Page> pages;
    std::uint32_t brush = printWhite;
    int begun = 0;
    int newPages = 0;
    int ended = 0;
    int aborted = 0;
    bool refuseBegin = false;
    int refuseNewPageAt = 0;
    std::string throwOnText;
};
