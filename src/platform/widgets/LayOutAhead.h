#pragma once

class QWidget;

// Does a hidden widget tree's first showing while the program waits, so that the showing that
// counts only places what already stands: within a shown window, it is shown and hidden again
// with nothing painted between; otherwise it is styled and its layouts worked out. Its fields'
// typing patterns are compiled too (compileTypingAhead). Qt does this at the first showing
// otherwise: for the survey's tabs, a good part of what a window's first open costs.
void layOutAhead(QWidget* root);
// Compiles the typing pattern of every field in the tree, which Qt does at a field's first text
// otherwise: the survey-grid dialog's fields get theirs at the first open.
void compileTypingAhead(QWidget* root);
