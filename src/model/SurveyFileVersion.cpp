#include "model/SurveyFileVersion.h"

std::int32_t surveyFileVersion = surveyFormatCurrent;
