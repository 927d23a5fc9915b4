#pragma once

class KelverGrid;

// The open survey's grid model: the one the main window owns. It sets it once its model is
// bound; the few model-side operations that need the open survey (a latitude/longitude back to
// grid units) read it here.
void setOpenSurveyModel(KelverGrid* model);
KelverGrid* openSurveyModel();
