#pragma once

#include <cstdint>

// Format words of the survey file.
inline constexpr std::int32_t surveyFormatCurrent = 0x10000011;
inline constexpr std::int32_t surveyFormatNoSurveyNumbers = 0x10000010;
inline constexpr std::int32_t surveyFormatIntegerPositions = 0x10000001;

// A reader takes the format word it found and hands it to the record readers it calls; the
// stream operators read and write the current format.
