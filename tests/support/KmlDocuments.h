/*
 * Builds KML text from the inside out and runs it through the parser. A description goes into a
 * placemark, placemarks into an electrode document, and that, beside the grid lines, into the
 * survey document. Arguments are pasted in without XML escaping, so a "<" or "&" outside the CDATA
 * description acts as markup.
 */
#pragma once

#include "files/ParserKml.h"

#include <gtest/gtest.h>

#include <string>

// Small KML survey documents in the writer's form, and their readings.

// A survey document around the given child documents.
inline std::string surveyDocument(const std::string& children, const std::string& name = "Survey 1")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml><Document><name>" + name + "</name>" + children +
           "</Document></kml>\r\n";
}

// Only the first line takes the given coordinates; the second always holds the single point 0,0,0.
inline std::string gridLines(const std::string& documentName, const std::string& firstName,
                             const std::string& secondName, const std::string& coordinates)
{
    return "<Document><name>" + documentName + "</name><Placemark><name>" + firstName +
           "</name><LineString><coordinates>" + coordinates + "</coordinates></LineString></Placemark><Placemark><name>" +
           secondName + "</name><LineString><coordinates>0,0,0\n</coordinates></LineString></Placemark></Document>";
}

inline std::string electrodes(const std::string& documentName, const std::string& placemarks)
{
    return "<Document><name>" + documentName + "</name>" + placemarks + "</Document>";
}

inline std::string placemark(const std::string& name, const std::string& description, const std::string& coordinates)
{
    return "<Placemark><name>" + name + "</name><Point><coordinates>" + coordinates +
           "</coordinates></Point><description><![CDATA[" + description + "]]></description></Placemark>";
}

// The spacings are text and go in unchanged, so a test picks their exact spelling: "2.5" gives "X:
// 2.5m", "2,5" gives "X: 2,5m".
inline std::string kelverDescription(const std::string& id, int electrode, const std::string& x, const std::string& y)
{
    return "<hr />Kelver #" + id + " Electrode P" + std::to_string(electrode) + "<br />Spacing:<br />  X: " + x +
           "m   Y: " + y + "m<br />Coordinates: 45 3";
}

inline std::string dipoleDescription(const std::string& kind, const std::string& id, const std::string& x,
                                     const std::string& y)
{
    return "<hr />" + kind + " Injection " + id + "<br />Current electrode CA<br />Spacing:<br />  X: " + x +
           "m   Y: " + y + "m<br />Coordinates: 45 3";
}

inline KmlReading read(const std::string& text, char separator = '.')
{
    ParserKml parser(separator);
    // A failed load marks the test as failed but does not stop here: readKml() still runs, and its
    // exceptions reach the caller.
    EXPECT_TRUE(parser.loadText(text));
    parser.readKml();
    return parser.reading();
}

// Gives "load" when the text does not load, the message when reading throws a KmlError, and an
// empty string when reading succeeds.
inline std::string readError(const std::string& text)
{
    ParserKml parser;
    if (!parser.loadText(text))
        return "load";
    try {
        parser.readKml();
    } catch (const KmlError& e) {
        return e.what();
    }
    return {};
}
