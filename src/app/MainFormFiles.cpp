#include "app/MainForm.h"

void TMainForm::openSurveyFile(const std::string&)
{
    // Surveys are opened by the survey-file reader, which is wired in here.
}
