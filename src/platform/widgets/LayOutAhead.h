#pragma once

class QWidget;

// Styles a hidden widget tree and works its layouts out while the program waits, so that its
// first showing only places what is already measured. Qt does this at the first showing
// otherwise: for the survey's tabs, a good part of what a window's first open costs.
void layOutAhead(QWidget* root);
