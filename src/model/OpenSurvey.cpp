#include "model/OpenSurvey.h"

namespace {

KelverGrid* openModel = nullptr;

} // namespace

void setOpenSurveyModel(KelverGrid* model)
{
    openModel = model;
}

KelverGrid* openSurveyModel()
{
    return openModel;
}
