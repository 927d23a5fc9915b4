// The grid values that travel with the survey file, with the grid name.
#include "model/SurveyGridValues.h"

#include <algorithm>
#include <cstring>

std::string SurveyGridParameters::nameText() const
{
    const auto end = std::find(name.begin(), name.end(), '\0');
    return std::string(name.begin(), end);
}

void SurveyGridParameters::setName(const std::string& utf8)
{
    name.fill('\0');
    // A name of the whole field has no zero byte: every reader stops at the field's end.
    std::size_t length = std::min(utf8.size(), name.size());
    // Do not split a multi-byte character: step back over continuation bytes.
    if (length < utf8.size()) {
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(name.data(), utf8.data(), length);
}

GridFrame SurveyGridValues::frame() const
{
    return {origin, azimuth, spacingX, spacingY, static_cast<std::int32_t>(sizeX), static_cast<std::int32_t>(sizeY)};
}

void SurveyGridParameters::recordFrame(const GridFrame& frame)
{
    sizeX = frame.sizeX;
    sizeY = frame.sizeY;
    spacingX = frame.spacingX;
    spacingY = frame.spacingY;
    origin = frame.origin;
}

void SurveyGridValues::setFrame(const GridFrame& frame)
{
    origin = frame.origin;
    azimuth = frame.azimuth;
    spacingX = frame.spacingX;
    spacingY = frame.spacingY;
    sizeX = static_cast<std::uint32_t>(std::max(frame.sizeX, 0));
    sizeY = static_cast<std::uint32_t>(std::max(frame.sizeY, 0));
}
