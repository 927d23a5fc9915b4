#pragma once

class QWidget;

// Forms laid out at fixed positions were drawn for one font. Widens every label below `root`
// whose text needs more room in the font it has, pushes what stands to its right on the same line
// along, and grows the containers (and `root`) that then need it, so that no text is cut.
void fitLabelsToText(QWidget* root);
