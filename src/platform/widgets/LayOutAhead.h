#pragma once

class QWidget;

// Styles a hidden widget tree, works its layouts out and compiles its fields' typing patterns
// (compileTypingAhead) while the program waits, so that its first showing only places what is
// already measured. Qt does this at the first showing otherwise: for the survey's tabs, a good
// part of what a window's first open costs.
void layOutAhead(QWidget* root);
// Compiles the typing pattern of every field in the tree, which Qt does at a field's first text
// otherwise: the survey-grid dialog's fields get theirs at the first open.
void compileTypingAhead(QWidget* root);
