// The survey file's format words and the format being read.
#include "model/SurveyFileVersion.h"

std::int32_t surveyFileVersion = surveyFormatCurrent;
