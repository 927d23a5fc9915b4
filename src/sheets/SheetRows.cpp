// One sheet row's texts as UTF-8.
#include "sheets/SheetRows.h"

// Packs a row's cells into one UTF-8 string with the end offset of each, so that a cell is read
// back as the slice between two ends, and separately folds texts into digit shapes for measuring
// widths.
void appendUtf8(std::string& out, const QString& text)
{
    const QChar* p = text.constData();
    const std::size_t n = static_cast<std::size_t>(text.size());
    const std::size_t start = out.size();
    out.resize(start + n);
    char* ascii = out.data() + start;
    std::size_t i = 0;
    for (; i < n && p[i].unicode() < 0x80; ++i)
        ascii[i] = static_cast<char>(p[i].unicode());
    // The plain ASCII copy stopped at i; the unused tail is cut off and the rest converted in one
    // go.
    if (i < n) {
        out.resize(start + i);
        const QByteArray rest = QStringView(text).mid(static_cast<qsizetype>(i)).toUtf8();
        out.append(rest.constData(), static_cast<std::size_t>(rest.size()));
    }
}

void SheetRowText::addCell(const QString& cell)
{
    appendUtf8(bytes, cell);
    endCell();
}

std::string_view SheetRowText::cell(int col) const
{
    if (col < 0 || col >= cellCount())
        return {};
    // With ends 3, 3, 5, cell 1 is empty and cell 2 has bytes 3 and 4. The view lasts only until
    // the row changes.
    const std::size_t begin = col == 0 ? 0 : ends[static_cast<std::size_t>(col) - 1];
    return std::string_view(bytes).substr(begin, ends[static_cast<std::size_t>(col)] - begin);
}

void WidestTexts::add(const QString& text)
{
    // "12.50" and "98.76" both become "00.00", which the set keeps once.
    QString shape = text;
    for (QChar& c : shape) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QLatin1Char('0');
    }
    shapes.insert(std::move(shape));
}

void WidestTexts::add(std::string_view utf8)
{
    add(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
