// The model's binary image inside the survey file.
#include "model/KelverGrid.h"

#include "model/BinaryIO.h"
#include "model/GridFrame.h"
#include "model/SurveyFileVersion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t largestGridSize = 10000;
// Per cell at least its entry count and one entry.
constexpr std::uint64_t minimumCellBytes = 4 + 5;
constexpr std::uint64_t cellEntryBytes = 5;
constexpr std::size_t chunkBytes = 64 * 1024;
// The records' and cell table's reading block: few read(2) calls for a large file, within the
// processor's cache while its runs are compared, and small enough to come from the heap's free
// memory rather than from fresh pages, each of which costs a fault at the first open.
constexpr std::size_t readChunkBytes = 64 * 1024;

[[noreturn]] void damaged(const std::string& what)
{
    throw std::runtime_error("Damaged survey grid: " + what);
}

bool isElectrodeType(std::uint8_t type)
{
    return type >= 1 && type <= 5;
}

// The input with every read checked and the bytes left in it known, so that no count read from
// it can ask for more than the stream could hold.
class Source {
public:
    explicit Source(std::istream& in) : in(in)
    {
        const std::streamoff start = in.tellg();
        if (!in || start < 0)
            damaged("the stream cannot be measured");
        in.seekg(0, std::ios::end);
        end = in.tellg();
        in.seekg(start);
        if (!in || end < start)
            damaged("the stream cannot be measured");
    }

    std::istream& stream() { return in; }

    std::uint64_t remaining()
    {
        const std::streamoff at = in.tellg();
        if (!in || at < 0 || at > end)
            damaged("unreadable position");
        return static_cast<std::uint64_t>(end - at);
    }

    void check(const char* what)
    {
        if (!in)
            damaged(std::string("ends within ") + what);
    }

    std::uint8_t byte(const char* what)
    {
        const std::uint8_t v = binio::readByte(in);
        check(what);
        return v;
    }
    std::int32_t int32(const char* what)
    {
        const std::int32_t v = binio::readInt32(in);
        check(what);
        return v;
    }
    std::uint32_t uint32(const char* what)
    {
        const std::uint32_t v = binio::readUInt32(in);
        check(what);
        return v;
    }
    double real(const char* what)
    {
        const double v = binio::readDouble(in);
        check(what);
        if (!std::isfinite(v))
            damaged(std::string("not a number: ") + what);
        return v;
    }
    ElectrodeType type(const char* what)
    {
        const std::uint8_t v = byte(what);
        if (!isElectrodeType(v))
            damaged(std::string("electrode type out of range: ") + what);
        return static_cast<ElectrodeType>(v);
    }

private:
    std::istream& in;
    std::streamoff end = 0;
};

// An empty cell as the writer lays it out: a count of 1 and emptyCellEntry.
constexpr std::size_t emptyCellBytes = 4 + cellEntryBytes;
constexpr std::size_t emptyRunCells = 1024;
// Steps within a run that a cell of another kind ends.
constexpr std::size_t emptyStepCells = 16;

// One empty cell as the writer lays it out, compared in place rather than through memcmp.
bool isEmptyCell(const unsigned char* p)
{
    return binio::loadUInt32(p) == 1 && binio::loadInt32(p + 4) == emptyCellEntry.id &&
           p[8] == static_cast<unsigned char>(emptyCellEntry.type);
}

// emptyRunCells empty cells, byte for byte.
const unsigned char* emptyRun()
{
    static_assert(emptyCellEntry.id == 0);
    static const std::vector<unsigned char> run = [] {
        std::vector<unsigned char> cells;
        for (std::size_t i = 0; i < emptyRunCells; ++i) {
            const unsigned char cell[emptyCellBytes] = {1, 0, 0, 0, 0, 0, 0, 0,
                                                        static_cast<unsigned char>(emptyCellEntry.type)};
            cells.insert(cells.end(), cell, cell + emptyCellBytes);
        }
        return cells;
    }();
    return run.data();
}

// Reads the records and the cell table in blocks rather than field by field: each record is
// checked once against the bytes left and then read from the block. It never reads past the
// stream's end, and hands back what it read beyond the table when it is done.
class ChunkReader {
public:
    // The block is not zeroed first: every byte of it is read before it is looked at.
    ChunkReader(std::istream& in, std::uint64_t streamLeft)
        : in(in), streamLeft(streamLeft), buffer(std::make_unique_for_overwrite<unsigned char[]>(readChunkBytes))
    {
    }

    std::uint64_t bytesLeft() const { return streamLeft + (length - position); }

    // The next `n` bytes, valid until the next call; refused as the end of `what` when fewer are left.
    const unsigned char* peek(std::size_t n, const char* what)
    {
        if (length - position < n)
            refill(n, what);
        return buffer.get() + position;
    }
    const unsigned char* take(std::size_t n, const char* what)
    {
        const unsigned char* p = peek(n, what);
        position += n;
        return p;
    }
    std::int32_t int32(const char* what) { return binio::loadInt32(take(4, what)); }
    // The bytes read ahead and not yet taken, without reading more; skip() takes them.
    std::span<const unsigned char> buffered() const { return {buffer.get() + position, length - position}; }
    void skip(std::size_t n) { position += n; }
    // A count of records of at least `recordBytes` each that must fit in what is left.
    std::uint32_t count(const char* what, std::uint64_t recordBytes)
    {
        const std::uint32_t n = binio::loadUInt32(take(4, what));
        if (n > bytesLeft() / recordBytes)
            damaged(std::string("count larger than the data: ") + what);
        return n;
    }

    // Takes the empty cells that come next, up to `most`, and says how many: long runs are
    // compared with the writer's image of them, so most of a large grid costs no field reads.
    std::size_t takeEmptyCells(std::size_t most)
    {
        std::size_t taken = 0;
        while (taken < most) {
            if (length - position < emptyCellBytes) {
                if (streamLeft == 0)
                    break;
                refill(0, "the cell table");
                if (length - position < emptyCellBytes)
                    break;
            }
            const std::size_t cells =
                std::min({most - taken, (length - position) / emptyCellBytes, emptyRunCells});
            const unsigned char* p = buffer.get() + position;
            // The caller has met a run already: the rest of the block at once, or in steps and
            // then one by one.
            std::size_t k = 0;
            const unsigned char* run = emptyRun();
            if (std::memcmp(p, run, cells * emptyCellBytes) == 0) {
                k = cells;
            } else {
                while (k + emptyStepCells <= cells &&
                       std::memcmp(p + k * emptyCellBytes, run, emptyStepCells * emptyCellBytes) == 0)
                    k += emptyStepCells;
                while (k < cells && isEmptyCell(p + k * emptyCellBytes))
                    ++k;
            }
            position += k * emptyCellBytes;
            taken += k;
            if (k < cells)
                break;
        }
        return taken;
    }

    void finish()
    {
        const std::size_t unread = length - position;
        if (unread > 0) {
            in.seekg(-static_cast<std::streamoff>(unread), std::ios::cur);
            if (!in)
                damaged("cannot step back after the cell table");
        }
    }

private:
    void refill(std::size_t n, const char* what)
    {
        if (n > bytesLeft())
            damaged(std::string("ends within ") + what);
        std::memmove(buffer.get(), buffer.get() + position, length - position);
        length -= position;
        position = 0;
        // Only a record larger than a block, which the counts above have bounded by the input.
        if (capacity < n) {
            auto larger = std::make_unique_for_overwrite<unsigned char[]>(n);
            std::memcpy(larger.get(), buffer.get(), length);
            buffer = std::move(larger);
            capacity = n;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity - length, streamLeft));
        if (want > 0) {
            in.read(reinterpret_cast<char*>(buffer.get() + length), static_cast<std::streamsize>(want));
            if (static_cast<std::size_t>(in.gcount()) != want)
                damaged(std::string("ends within ") + what);
            length += want;
            streamLeft -= want;
        }
        if (length < n)
            damaged(std::string("ends within ") + what);
    }

    std::istream& in;
    std::uint64_t streamLeft;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t capacity = readChunkBytes;
    std::size_t position = 0;
    std::size_t length = 0;
};

void readIndexMap(ChunkReader& reader, IdIndexMap& map, const char* what)
{
    // The count is bounded by the bytes left, so it may be reserved.
    const std::uint32_t n = reader.count(what, 8);
    map.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* p = reader.take(8, what);
        // The writer gives the ids in order: each goes in at the end without a search, and a
        // repeated id still takes the later index.
        map.assign(binio::loadInt32(p), binio::loadInt32(p + 4));
    }
}

// Holder records straight from the block read, a whole record at a time: the bytes left are
// known, so one check per record bounds every count in it.
template <typename Holder>
void readHolders(ChunkReader& reader, std::vector<Holder>& holders, std::uint32_t electrodes, std::int32_t format,
                 const char* what)
{
    const bool withNumbers = format == surveyFormatCurrent;
    const std::size_t headBytes = holderRecordHeadSize(electrodes, format);
    const std::uint32_t n = reader.count(what, headBytes);
    holders.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* record = reader.peek(headBytes, what);
        if (binio::loadUInt32(record + 4) != electrodes)
            damaged(std::string("wrong electrode count in ") + what);
        const std::uint32_t numbers = withNumbers ? binio::loadUInt32(record + headBytes - 4) : 0;
        if (numbers > (reader.bytesLeft() - headBytes) / 4)
            damaged(std::string("count larger than the data: ") + what);
        const std::size_t numberBytes = std::size_t{4} * numbers;
        // Read in its place: a refusal throws the whole reading away, the holders with it. Made as
        // a copy of the one before, whose numbers it most likely shares: each change of a shared
        // set's owners is an atomic step.
        Holder& holder =
            holders.empty() ? holders.emplace_back(9999, std::set<int>()) : holders.emplace_back(holders.back());
        try {
            // Judged before the numbers are taken, so that the record fits the block.
            checkSurveyNumberCount(numbers);
            record = reader.take(headBytes + numberBytes, what);
            readElectrodeHolder(std::span<const unsigned char>(record, headBytes),
                                std::span<const unsigned char>(record + headBytes, numberBytes), holder, format,
                                holders.size() > 1 ? &holders[holders.size() - 2] : nullptr);
        } catch (const std::runtime_error& e) {
            damaged(std::string(what) + ": " + e.what());
        }
        for (unsigned e = 0; e < electrodes; ++e) {
            const Electrode& electrode = holder.electrode(static_cast<int>(e));
            if (!std::isfinite(electrode.getX()) || !std::isfinite(electrode.getY()))
                damaged(std::string("electrode position not a number in ") + what);
        }
    }
}

// A record with a placed electrode carries `id`: a whole placement with it as next id would move
// that holder (a receiver) or be refused (a dipole).
template <typename Holder>
bool namesStandingHolder(const std::vector<Holder>& holders, std::int32_t id)
{
    return std::any_of(holders.begin(), holders.end(),
                       [id](const Holder& h) { return h.getId() == id && !h.isUnplaced(); });
}

template <typename Holder>
void checkIndexMap(const IdIndexMap& map, const std::vector<Holder>& holders, const char* what)
{
    map.forEach([&](std::int32_t, std::int32_t index) {
        if (index < 0 || static_cast<std::size_t>(index) >= holders.size())
            damaged(std::string("index outside the records in ") + what);
    });
}

// The entry of cellEntryBytes at `p`, its type judged. Inline: one call for each cell of an
// electrode otherwise.
inline CellEntry entryAt(const unsigned char* p)
{
    if (!isElectrodeType(p[4]))
        damaged("electrode type out of range in the cell table");
    return CellEntry{static_cast<std::int32_t>(binio::loadUInt32(p)), static_cast<ElectrodeType>(p[4])};
}

inline CellEntry readEntry(ChunkReader& reader)
{
    return entryAt(reader.take(cellEntryBytes, "the cell table"));
}

void readCells(ChunkReader& reader, CellTable& cells, std::int32_t sizeX, std::int32_t sizeY)
{
    const std::uint32_t count = reader.count("the cell count", minimumCellBytes);
    if (count != static_cast<std::uint64_t>(sizeX) * static_cast<std::uint64_t>(sizeY))
        damaged("the cell count is not columns x rows");
    cells.reserve(count);
    const std::uint32_t width = static_cast<std::uint32_t>(sizeX);
    // The cell after the last of the row looked at: a division only when the row changes.
    std::uint32_t rowEnd = width;
    auto isHeader = [&](std::uint32_t cell) {
        if (cell >= rowEnd)
            rowEnd = (cell / width + 1) * width;
        return cell < width || cell + width == rowEnd;
    };
    std::vector<CellEntry> several;
    std::uint32_t c = 0;
    while (c < count) {
        // Cells of one entry straight from the block, the most of any survey. Empty cells are valid
        // anywhere, header cells included, and are pushed as runs; a long run is left to the
        // comparison with the writer's image below.
        const std::span<const unsigned char> bytes = reader.buffered();
        const unsigned char* p = bytes.data();
        const unsigned char* const end = p + bytes.size();
        std::uint32_t empty = 0;
        std::size_t streak = 0;
        while (c < count && static_cast<std::size_t>(end - p) >= emptyCellBytes) {
            if (isEmptyCell(p)) {
                ++empty;
                ++c;
                p += emptyCellBytes;
                if (++streak == emptyStepCells)
                    break;
                continue;
            }
            if (binio::loadUInt32(p) != 1)
                break;
            const CellEntry entry = entryAt(p + 4);
            if (isHeader(c))
                damaged("an electrode in a header cell");
            if (empty > 0) {
                cells.pushEmptyCells(empty);
                empty = 0;
            }
            cells.pushCell(entry);
            streak = 0;
            ++c;
            p += emptyCellBytes;
        }
        reader.skip(static_cast<std::size_t>(p - bytes.data()));
        if (empty > 0)
            cells.pushEmptyCells(empty);
        if (streak == emptyStepCells) {
            const std::size_t run = reader.takeEmptyCells(count - c);
            cells.pushEmptyCells(run);
            c += static_cast<std::uint32_t>(run);
            continue;
        }
        if (c == count || p != bytes.data())
            continue;
        // One cell of any other kind: several entries, a bad count, or one across the block's end.
        const std::uint32_t n = binio::loadUInt32(reader.take(4, "the cell table"));
        if (n == 0)
            damaged("a cell without entries");
        if (n > reader.bytesLeft() / cellEntryBytes)
            damaged("entry count larger than the data");
        if (n == 1) {
            const CellEntry entry = readEntry(reader);
            if (!(entry == emptyCellEntry) && isHeader(c))
                damaged("an electrode in a header cell");
            cells.pushCell(entry);
        } else {
            if (isHeader(c))
                damaged("an electrode in a header cell");
            several.clear();
            for (std::uint32_t i = 0; i < n; ++i)
                several.push_back(readEntry(reader));
            cells.pushCell(several.data(), several.size());
        }
        ++c;
    }
}

// Collects the cell table's fields in a block and writes it out whole.
class ChunkWriter {
public:
    explicit ChunkWriter(std::ostream& out) : out(out) { buffer.reserve(chunkBytes); }
    ~ChunkWriter() = default;

    void int32(std::uint32_t v)
    {
        if (buffer.size() + 4 > chunkBytes)
            flush();
        buffer.push_back(static_cast<char>(v & 0xFF));
        buffer.push_back(static_cast<char>((v >> 8) & 0xFF));
        buffer.push_back(static_cast<char>((v >> 16) & 0xFF));
        buffer.push_back(static_cast<char>((v >> 24) & 0xFF));
    }
    void byte(std::uint8_t v)
    {
        if (buffer.size() + 1 > chunkBytes)
            flush();
        buffer.push_back(static_cast<char>(v));
    }
    void entry(CellEntry e)
    {
        int32(static_cast<std::uint32_t>(e.id));
        byte(static_cast<std::uint8_t>(e.type));
    }
    // `count` empty cells: each a count of 1 and emptyCellEntry, copied from a ready run.
    void emptyCells(std::size_t count)
    {
        const char* run = reinterpret_cast<const char*>(emptyRun());
        while (count > 0) {
            const std::size_t n = std::min(count, emptyRunCells);
            const std::size_t bytes = n * emptyCellBytes;
            if (buffer.size() + bytes > chunkBytes)
                flush();
            buffer.insert(buffer.end(), run, run + bytes);
            count -= n;
        }
    }
    void flush()
    {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }

private:
    std::ostream& out;
    std::vector<char> buffer;
};

void writeIndexMap(std::ostream& out, const IdIndexMap& map)
{
    binio::writeUInt32(out, static_cast<std::uint32_t>(map.size()));
    map.forEach([&out](std::int32_t id, std::int32_t index) {
        binio::writeInt32(out, id);
        binio::writeInt32(out, index);
    });
}

} // namespace

void writeKelverGridState(std::ostream& out, const KelverGrid& grid)
{
    binio::writeByte(out, static_cast<std::uint8_t>(grid.nextPotentialType));
    binio::writeInt32(out, grid.currentKelverId);
    binio::writeInt32(out, grid.nextKelverId);
    binio::writeInt32(out, grid.currentKelverIndex);
    binio::writeInt32(out, grid.freeKelverIndex);
    binio::writeInt32(out, grid.kelverCount);
    binio::writeByte(out, static_cast<std::uint8_t>(grid.nextCurrentType));
    binio::writeInt32(out, grid.currentDipoleId);
    binio::writeInt32(out, grid.nextDipoleId);
    binio::writeInt32(out, grid.currentDipoleIndex);
    binio::writeInt32(out, grid.freeDipoleIndex);
    binio::writeInt32(out, grid.dipoleCount);
    binio::writeInt32(out, grid.sizeX);
    binio::writeInt32(out, grid.sizeY);
    binio::writeDouble(out, grid.spacingX);
    binio::writeDouble(out, grid.spacingY);
    out << grid.origin;
    binio::writeDouble(out, grid.azimuth);
    binio::writeInt32(out, grid.highestKelverId);
}

namespace {

std::string gridStateImage(const KelverGrid& grid)
{
    std::ostringstream out(std::ios::binary);
    writeKelverGridState(out, grid);
    return std::move(out).str();
}

template <typename Holder>
bool sameHolderImages(const std::vector<Holder>& a, const std::vector<Holder>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Holder& x, const Holder& y) { return sameHolderImage(x, y); });
}

} // namespace

void writeKelverGridRecords(std::ostream& out, const KelverGrid& grid, std::int32_t format)
{
    writeKelverGridState(out, grid);
    writeIndexMap(out, grid.kelverIndexById);
    binio::writeUInt32(out, static_cast<std::uint32_t>(grid.kelvers.size()));
    for (const Kelver& k : grid.kelvers)
        writeElectrodeHolder(out, k, format);
    writeIndexMap(out, grid.dipoleIndexById);
    binio::writeInt32(out, grid.highestDipoleId);
    binio::writeUInt32(out, static_cast<std::uint32_t>(grid.dipoles.size()));
    for (const CurrentDipole& d : grid.dipoles)
        writeElectrodeHolder(out, d, format);
}

std::ostream& writeKelverGrid(std::ostream& out, const KelverGrid& grid, std::int32_t format)
{
    writeKelverGridRecords(out, grid, format);
    const CellTable& cells = grid.cells;
    binio::writeUInt32(out, static_cast<std::uint32_t>(cells.size()));
    ChunkWriter writer(out);
    std::size_t cell = 0;
    cells.forEachCell(
        [&](CellEntry first, bool hasMore) {
            if (!hasMore) {
                writer.int32(1);
                writer.entry(first);
            } else {
                const std::vector<CellEntry> all = cells.entries(cell);
                writer.int32(static_cast<std::uint32_t>(all.size()));
                for (const CellEntry& e : all)
                    writer.entry(e);
            }
            ++cell;
        },
        [&](std::size_t count) {
            // Most of a large grid is blocks never written: copied as runs, not cell by cell.
            writer.emptyCells(count);
            cell += count;
        });
    writer.flush();
    return out;
}

bool sameKelverGridImage(const KelverGrid& a, const KelverGrid& b)
{
    // Equal tables write equal cells: each cell's entries are its slot and the side map's list.
    // The records are compared field by field as written (ordered maps write their pairs in
    // order), so that a survey of thousands of holders is not written twice to be compared.
    return a.cells == b.cells && a.highestDipoleId == b.highestDipoleId && a.kelverIndexById == b.kelverIndexById &&
           a.dipoleIndexById == b.dipoleIndexById && sameHolderImages(a.kelvers, b.kelvers) &&
           sameHolderImages(a.dipoles, b.dipoles) && gridStateImage(a) == gridStateImage(b);
}

std::istream& readKelverGrid(std::istream& in, KelverGrid& grid, std::int32_t format)
{
    Source source(in);
    KelverGrid m;
    m.nextPotentialType = source.type("the next potential type");
    m.currentKelverId = source.int32("the receiver state");
    m.nextKelverId = source.int32("the receiver state");
    m.currentKelverIndex = source.int32("the receiver state");
    m.freeKelverIndex = source.int32("the receiver state");
    m.kelverCount = source.int32("the receiver state");
    m.nextCurrentType = source.type("the next current type");
    m.currentDipoleId = source.int32("the dipole state");
    m.nextDipoleId = source.int32("the dipole state");
    m.currentDipoleIndex = source.int32("the dipole state");
    m.freeDipoleIndex = source.int32("the dipole state");
    m.dipoleCount = source.int32("the dipole state");

    m.sizeX = source.int32("the grid size");
    m.sizeY = source.int32("the grid size");
    if (m.sizeX < 1 || m.sizeX > largestGridSize || m.sizeY < 1 || m.sizeY > largestGridSize)
        damaged("grid size out of range");
    m.spacingX = source.real("the spacing");
    m.spacingY = source.real("the spacing");
    in >> m.origin;
    source.check("the origin");
    if (!std::isfinite(m.origin.Latitude()) || !std::isfinite(m.origin.Longitude()))
        damaged("origin not a number");
    m.azimuth = source.real("the azimuth");
    // The frame the dialog would accept, judged before any record is read.
    const QString frameProblem = gridFrameProblem(m.frame());
    if (!frameProblem.isEmpty())
        damaged(frameProblem.toStdString());
    m.highestKelverId = source.int32("the highest receiver id");

    // The rest in blocks: the records, then the cell table.
    ChunkReader reader(source.stream(), source.remaining());
    readIndexMap(reader, m.kelverIndexById, "the receiver map");
    readHolders(reader, m.kelvers, 3, format, "a receiver record");
    readIndexMap(reader, m.dipoleIndexById, "the dipole map");
    m.highestDipoleId = reader.int32("the highest dipole id");
    readHolders(reader, m.dipoles, 2, format, "a dipole record");
    checkIndexMap(m.kelverIndexById, m.kelvers, "the receiver map");
    checkIndexMap(m.dipoleIndexById, m.dipoles, "the dipole map");
    // Every id a record carries has been given: a stored highest id below one would make the next
    // new holder take an id in use. A stored next id is kept only when no standing holder has it;
    // otherwise it is worked out from the records, as for a new survey.
    for (const Kelver& k : m.kelvers) {
        if (k.getId() >= 1)
            m.raiseHighestKelverId(k.getId());
    }
    for (const CurrentDipole& d : m.dipoles) {
        if (d.getId() >= 1)
            m.raiseHighestDipoleId(d.getId());
    }
    if (namesStandingHolder(m.kelvers, m.nextKelverId))
        m.updateKelverState();
    if (namesStandingHolder(m.dipoles, m.nextDipoleId))
        m.updateDipoleState();

    readCells(reader, m.cells, m.sizeX, m.sizeY);
    reader.finish();

    grid.assignKeepingDrawer(std::move(m));
    return in;
}
