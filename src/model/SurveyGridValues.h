#pragma once

#include "model/GeoCoords.h"
#include "model/GridFrame.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

// The grid name field: 512 bytes of 8-bit text, zero-filled after the text.
inline constexpr std::size_t gridNameFieldSize = 512;

// The copy of the grid values that travels with the survey file, with the grid name.
struct SurveyGridParameters {
    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;
    double spacingX = 0;
    double spacingY = 0;
    GeoCoords origin;
    std::array<char, gridNameFieldSize> name{};

    // The name up to its first zero byte or the end of the field.
    std::string nameText() const;
    // The one way a name is stored: UTF-8 text, cut at a character boundary within the 512 bytes,
    // zeros after it.
    void setName(const std::string& utf8);
    // The sizes, spacings and origin of `frame`, as the dialog records them; the name stays.
    void recordFrame(const GridFrame& frame);
};

// The applied values of the survey-grid dialog: the grid is built from them.
struct SurveyGridValues {
    double azimuth = 0;
    std::uint32_t sizeX = 0; // nodes along X
    std::uint32_t sizeY = 0; // nodes along Y
    double spacingX = 0;
    double spacingY = 0;
    GeoCoords origin;
    SurveyGridParameters parameters;

    // The applied grid as one value. The sizes stay unsigned here because the survey file holds
    // them so; sizes above the int32 range never pass the file's or the dialog's checks.
    GridFrame frame() const;
    // Takes origin, azimuth, spacings and sizes (a negative size becomes 0); the parameters stay.
    void setFrame(const GridFrame& frame);
};
