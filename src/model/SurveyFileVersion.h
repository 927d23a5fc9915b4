#pragma once

#include <cstdint>

// Format words of the survey file.
inline constexpr std::int32_t surveyFormatCurrent = 0x10000011;
inline constexpr std::int32_t surveyFormatNoSurveyNumbers = 0x10000010;
inline constexpr std::int32_t surveyFormatIntegerPositions = 0x10000001;

// The format being read. It holds surveyFormatCurrent except while an older survey file is read;
// the record readers consult it.
extern std::int32_t surveyFileVersion;

// Sets surveyFileVersion for the span of one read and restores the current format on every way out.
class SurveyFileVersionScope {
public:
    explicit SurveyFileVersionScope(std::int32_t version) { surveyFileVersion = version; }
    ~SurveyFileVersionScope() { surveyFileVersion = surveyFormatCurrent; }
    SurveyFileVersionScope(const SurveyFileVersionScope&) = delete;
    SurveyFileVersionScope& operator=(const SurveyFileVersionScope&) = delete;
};
