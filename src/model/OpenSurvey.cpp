// The open survey's grid model, for the model-side operations that need it.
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
