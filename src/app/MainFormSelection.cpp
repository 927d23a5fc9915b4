#include "app/MainForm.h"

void TMainForm::refreshSelectionPanel()
{
    // The selection panel is written by the grid view.
}
