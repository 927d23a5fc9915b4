/*
 * Builds a small fixed table, one header row over three data rows, for tests that need known cell
 * texts.
 */
#pragma once

#include "sheets/SheetTable.h"

#include <QString>

// Headers, data with separators, blanks and quotes, a blank row.
inline SheetTable sampleSheet()
{
    SheetTable t;
    t.reset(3, 4);
    // Indexed row first, while setCell takes the column first.
    const char* cells[4][3] = {{"Kr", "Survey numbers", "X (UTM)"},
                               {"1", "1,2", "45d30'00\"N"},
                               {"2", "a;b", "x y"},
                               {"", "", ""}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            t.setCell(c, r, QString::fromUtf8(cells[r][c]));
    }
    return t;
}
