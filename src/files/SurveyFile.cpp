// Reading and writing the binary survey file.
#include "files/SurveyFile.h"

#include "files/ByteReader.h"
#include "model/BinaryIO.h"
#include "model/SurveyFileVersion.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/LegacyText.h"
#include "platform/process/ProgressSink.h"
#include "platform/text/TextRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <istream>
#include <sstream>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

// Applies to the stored parameters' node counts in both directions, so 9999 is written and read
// back while 10000 is refused each way.
constexpr std::int32_t largestNodeCount = 9999;
constexpr std::int32_t zoomStepCount = 6;
// No sound survey file comes near this: the largest grid's cell table is about 1 GB.
constexpr qint64 largestSurveyFile = qint64(2) * 1024 * 1024 * 1024;
// Also sets how often progress is told and a cancel noticed, since DeviceSink does both when it
// drains: a 1 MiB survey gives about 16 drains.
constexpr std::size_t streamBufferBytes = 64 * 1024;
// Bytes after the model: the target box (six float64 and an int32) and the coordinate form.
constexpr std::size_t surveyTailSize = 6 * 8 + 4 + 1;

// The reader takes three layouts, while writeHead() puts out just surveyFormatCurrent. A new
// layout must be added here, or files written with it are refused as foreign.
bool isKnownFormat(std::int32_t word)
{
    return word == surveyFormatCurrent || word == surveyFormatNoSurveyNumbers ||
           word == surveyFormatIntegerPositions;
}

// The comparisons are written so that NaN fails them: a NaN latitude or longitude counts as no
// position. The limits themselves, such as latitude 90 or longitude -180, are accepted.
bool isPosition(double latitude, double longitude)
{
    return std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;
}

// The 64-bit parameter takes signed and unsigned 32-bit counts alike without wrapping, so -1 stays
// -1 and is refused.
bool isNodeCount(std::int64_t n)
{
    return n >= 1 && n <= largestNodeCount;
}

bool isSpacing(double v)
{
    return std::isfinite(v) && v > 0;
}

// The first reason the reader would refuse these values, or nothing; the model is `model`.
std::string documentProblem(const SurveyDocument& d, const KelverGrid& model)
{
    // Both writers call this check before the first byte goes out, and readModelAndTail() calls it
    // on what it has read. A rule tightened here therefore also shuts out existing files that
    // break it.
    if (!(std::isfinite(d.zoomFactor) && d.zoomFactor > 0))
        return "the zoom factor is not a positive number";
    // Valid steps are 0 to 5; 6 is already out of range.
    if (d.zoomIndex < 0 || d.zoomIndex >= zoomStepCount)
        return "the zoom step is not one of the six steps";
    const SurveyGridValues& g = d.dialog;
    // The dialog's own check: the grid is built from these values.
    const QString frameProblem = gridFrameProblem(g.frame());
    if (!frameProblem.isEmpty())
        return frameProblem.toStdString();
    if (!isPosition(g.origin.Latitude(), g.origin.Longitude()))
        return "the grid's origin is not a position on the globe";
    // These parameters are stored beside the dialog's own size, spacing and origin and may differ
    // from them, so passing the frame check above says nothing about them.
    const SurveyGridParameters& p = g.parameters;
    if (!isNodeCount(p.sizeX) || !isNodeCount(p.sizeY))
        return "the stored grid parameters' node counts must lie between 1 and 9999";
    if (!isSpacing(p.spacingX) || !isSpacing(p.spacingY))
        return "the stored grid parameters' spacings must be above 0";
    if (!isPosition(p.origin.Latitude(), p.origin.Longitude()))
        return "the stored grid parameters' origin is not a position on the globe";
    const Anomaly& t = d.target;
    // One infinite or NaN measure is enough to refuse the document. Sign and size are not judged
    // here.
    for (double v : {t.getX(), t.getY(), t.getDepth(), t.getWidth(), t.getHeight(), t.getTop()}) {
        if (!std::isfinite(v))
            return "the target box holds a value that is not a number";
    }
    if (!isKnownCoordinateForm(d.coordinateForm))
        return "the coordinate form is unknown";
    // The reader refuses a record with more: a survey saved with them could not be opened again.
    const auto tooManyNumbers = [](const ElectrodeHolder& h) { return h.surveyNumbersRef().size() > maxSurveyNumbers; };
    // The numbers are looked up in `model`, not in d.model: sameSurveyImage() may pass a grid that
    // lies outside the document.
    const auto& kelvers = model.getKelvers();
    const auto& dipoles = model.getDipoles();
    if (std::any_of(kelvers.begin(), kelvers.end(), tooManyNumbers) ||
        std::any_of(dipoles.begin(), dipoles.end(), tooManyNumbers))
        return "a receiver or dipole carries more than " + std::to_string(maxSurveyNumbers) + " survey numbers";
    return {};
}

std::string documentProblem(const SurveyDocument& d)
{
    return documentProblem(d, d.model);
}

// Writes 96 bytes: ten float64 (80), the hemisphere byte with three zeros (4), two int32 zones (8)
// and a closing int32 zero (4). The reader takes the image as one block of coordinateImageSize
// bytes, so a field added or dropped here would shift everything after it.
void writeCoordinateImage(std::ostream& out, const GeoCoords& c)
{
    binio::writeDouble(out, c.Latitude());
    binio::writeDouble(out, c.Longitude());
    binio::writeDouble(out, c.Easting());
    binio::writeDouble(out, c.Northing());
    binio::writeDouble(out, c.Convergence());
    binio::writeDouble(out, c.Scale());
    binio::writeByte(out, c.Northp() ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        binio::writeByte(out, 0);
    binio::writeInt32(out, c.Zone());
    binio::writeDouble(out, c.AltEasting());
    binio::writeDouble(out, c.AltNorthing());
    binio::writeDouble(out, c.AltConvergence());
    binio::writeDouble(out, c.AltScale());
    binio::writeInt32(out, c.AltZone());
    binio::writeInt32(out, 0);
}

// Only the latitude and longitude are taken: the coordinate is made anew in its standard zone.
GeoCoords readCoordinateImage(ByteReader& in, const char* what)
{
    // Taking the whole block moves `in` past the image although just its first 16 bytes are
    // decoded, so the next field is read from the right place.
    const std::string_view image = in.bytes(coordinateImageSize);
    ByteReader fields(image);
    const double latitude = fields.float64();
    const double longitude = fields.float64();
    if (!isPosition(latitude, longitude))
        throw std::runtime_error(std::string(what) + " is not a position on the globe");
    return makeGeoCoords(latitude, longitude);
}

void writeName(std::ostream& out, const SurveyGridParameters& parameters)
{
    // Bytes after the name's end carry nothing: write them as zeros, whatever the field held.
    const std::string name = parameters.nameText();
    // The loop below only pads and never cuts: the field keeps its fixed width as long as
    // nameText() gives at most gridNameFieldSize bytes.
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
    for (std::size_t i = name.size(); i < gridNameFieldSize; ++i)
        out.put('\0');
}

// What comes before the model.
void writeHead(std::ostream& out, const SurveyDocument& d)
{
    // readHead() and checkSignature() read these fields back in this same order and with these
    // widths. The two zero words after the format are the eight bytes readHead() skips.
    binio::writeInt32(out, surveyFileMarker);
    binio::writeInt32(out, surveyFormatCurrent);
    binio::writeInt32(out, 0);
    binio::writeInt32(out, 0);
    binio::writeDouble(out, d.zoomFactor);
    binio::writeInt32(out, d.zoomIndex);

    const SurveyGridValues& g = d.dialog;
    binio::writeDouble(out, g.azimuth);
    binio::writeUInt32(out, g.sizeX);
    binio::writeUInt32(out, g.sizeY);
    binio::writeDouble(out, g.spacingX);
    binio::writeDouble(out, g.spacingY);
    writeCoordinateImage(out, g.origin);
    const SurveyGridParameters& p = g.parameters;
    binio::writeInt32(out, p.sizeX);
    binio::writeInt32(out, p.sizeY);
    binio::writeDouble(out, p.spacingX);
    binio::writeDouble(out, p.spacingY);
    writeCoordinateImage(out, p.origin);
    writeName(out, p);
}

// What comes after the model.
void writeTail(std::ostream& out, const SurveyDocument& d)
{
    // The target's operator writes the first 52 of the 53 tail bytes, and readModelAndTail()
    // decodes them field by field. A change to that operator must be matched there and in
    // surveyTailSize.
    out << d.target;
    binio::writeByte(out, static_cast<std::uint8_t>(d.coordinateForm));
}

void writeDocument(std::ostream& out, const SurveyDocument& d)
{
    // Every record carries the current layout, whatever file the survey came from.
    writeHead(out, d);
    writeKelverGrid(out, d.model);
    writeTail(out, d);
}

// The document's bytes but the model's.
std::string imageAroundModel(const SurveyDocument& d)
{
    // Leaves the model out so that comparing two surveys does not build a second copy of a
    // possibly huge cell table; sameSurveyImage() compares the models separately.
    std::ostringstream out(std::ios::binary);
    writeHead(out, d);
    writeTail(out, d);
    return std::move(out).str();
}

// Appends to a string that was sized up front.
class StringSink : public std::streambuf {
public:
    // No put area is set, so single characters arrive in overflow() and blocks in xsputn(), and
    // there is nothing to flush. The string is held by reference and must outlive the sink.
    explicit StringSink(std::string& text) : text(text) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string& text;
};

// Buffers writes into the atomic file; a failed write fails the stream, and so does a cancel of
// the task it reports to (told the share of `total` bytes written at each drain).
class DeviceSink : public std::streambuf {
public:
    // The destructor does not drain: whoever writes through this sink must flush the stream, or up
    // to 64 KiB at the end never reach the file.
    DeviceSink(AtomicFile& file, ProgressTask* task = nullptr, std::uint64_t total = 0)
        : file(file), buffer(streamBufferBytes), task(task), total(total)
    {
        setp(buffer.data(), buffer.data() + buffer.size());
    }

    // Tells a cancel from a failed write, which look the same on the stream.
    bool wasCancelled() const { return stopped; }

protected:
    int_type overflow(int_type c) override
    {
        // The character that did not fit is stored only after a drain has emptied the buffer, so
        // there is room for it. With eof as the argument this is a plain drain.
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        const qint64 n = pptr() - pbase();
        if (n > 0 && !file.write(pbase(), static_cast<std::size_t>(n)))
            return false;
        // The buffer is emptied before the task is asked, so a cancel noticed below leaves no
        // bytes behind that a later drain would write twice.
        setp(buffer.data(), buffer.data() + buffer.size());
        if (task) {
            const auto written = static_cast<std::size_t>(file.bytesGiven());
            // `total` is an estimate and may be smaller than the real size; without the limit the
            // share told could pass 100 percent.
            task->step(std::min<std::size_t>(written, total), static_cast<std::size_t>(total));
            if (task->cancelled()) {
                // By now the bytes of this drain are in the atomic file. Returning false stops
                // further writing, and writeSurveyFile() then cancels the file.
                stopped = true;
                return false;
            }
        }
        return true;
    }

    AtomicFile& file;
    std::vector<char> buffer;
    ProgressTask* task;
    std::uint64_t total;
    bool stopped = false;
};

std::size_t estimatedSize(const SurveyDocument& d)
{
    // An estimate, not a limit: writeSurveyBytes() reserves by it and the progress is measured
    // against it. 10,000 cells, 10 receivers and 5 dipoles give 90,000 + 960 + 360 + 309 = 91,629
    // bytes on top of surveyHeaderSize.
    const KelverGrid& m = d.model;
    return surveyHeaderSize + 53 + 256 + m.getCells().size() * 9 + m.getKelvers().size() * 96 +
           m.getDipoles().size() * 72;
}


std::string systemError(int error)
{
    return std::system_category().message(error);
}

// Reads until `size` bytes or the end of the file; nothing on a read error (errno tells why).
std::optional<std::size_t> readUpTo(int fd, char* data, std::size_t size)
{
    // A single read(2) may give fewer bytes than asked, so the loop goes on until `size`; a
    // smaller result therefore means the file ended. A read broken off by a signal is repeated.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// ErrorFile says that this is no survey file or could not be opened, FileError that a survey file
// is damaged or its reading failed; message() picks the text shown by it.
SurveyReadResult refused(SurveyFileStatus status, std::string detail)
{
    SurveyReadResult result;
    result.status = status;
    result.detail = std::move(detail);
    return result;
}

// Marker and format word; a file that ends within them is no survey file either.
std::optional<SurveyReadResult> checkSignature(ByteReader& in, std::int32_t& format)
{
    // The length is tested before each word, so a file of 0 to 7 bytes gets its refusal here.
    // readSurvey() calls this outside its try block.
    if (in.remaining() < 4)
        return refused(SurveyFileStatus::ErrorFile, "the file is shorter than its marker");
    if (in.int32() != surveyFileMarker)
        return refused(SurveyFileStatus::ErrorFile, "the file does not begin with the survey file marker");
    if (in.remaining() < 4)
        return refused(SurveyFileStatus::ErrorFile, "the file ends within its format word");
    format = in.int32();
    if (!isKnownFormat(format))
        return refused(SurveyFileStatus::ErrorFile, "unknown survey file format");
    return std::nullopt;
}

// Everything before the model, past the marker and the format word.
void readHead(ByteReader& in, SurveyDocument& d)
{
    in.skip(8); // two reserved words
    d.zoomFactor = in.float64();
    d.zoomIndex = in.int32();

    SurveyGridValues& g = d.dialog;
    g.azimuth = in.float64();
    g.sizeX = in.uint32();
    g.sizeY = in.uint32();
    g.spacingX = in.float64();
    g.spacingY = in.float64();
    g.origin = readCoordinateImage(in, "the grid origin");
    SurveyGridParameters& p = g.parameters;
    p.sizeX = in.int32();
    p.sizeY = in.int32();
    p.spacingX = in.float64();
    p.spacingY = in.float64();
    p.origin = readCoordinateImage(in, "the stored grid origin");
    const std::string_view field = in.bytes(gridNameFieldSize);
    // A name that fills the whole field has no closing zero: find() then gives npos and the
    // minimum falls back to the field's full length.
    const std::string_view name = field.substr(0, std::min(field.find('\0'), field.size()));
    // Older files hold the name in Windows-1252; the program keeps UTF-8.
    p.setName(legacytext::isUtf8(name) ? std::string(name) : legacytext::utf8FromWindows1252(name));
}

// The model and what follows it, from a stream that starts at the model and can be measured: the
// model reader judges every count against what is left of it.
void readModelAndTail(std::istream& stream, SurveyDocument& d, std::int32_t format)
{
    readKelverGrid(stream, d.model, format);
    if (!stream)
        throw TruncatedInput();
    char tailBytes[surveyTailSize];
    stream.read(tailBytes, static_cast<std::streamsize>(surveyTailSize));
    // The view covers only the bytes that were really read, so a file cut short within its tail is
    // not decoded from uninitialised memory.
    ByteReader in(std::string_view(tailBytes, static_cast<std::size_t>(stream.gcount())));
    const double x = in.float64();
    const double y = in.float64();
    const double depth = in.float64();
    const double width = in.float64();
    const double height = in.float64();
    const double top = in.float64();
    const std::int32_t show = in.int32();
    // The file holds depth before width and height, but the constructor takes width, height,
    // depth. Keep the named locals: passing the reads straight in would swap the measures without
    // any error.
    d.target = Anomaly(x, y, width, height, depth, top, show);
    d.coordinateForm = static_cast<CoordinateFormat>(in.uint8());

    // Runs last because it judges the whole document, including the head values readHead() took
    // unchecked and the coordinate form just cast from a raw byte.
    const std::string problem = documentProblem(d);
    if (!problem.empty())
        throw std::runtime_error(problem);
}

// A survey from the bytes before its model (up to surveyHeaderSize of them; fewer when the file is
// shorter) and a stream of the rest.
SurveyReadResult readSurvey(std::string_view head, std::istream& rest)
{
    ByteReader in(head);
    std::int32_t format = 0;
    if (auto refusal = checkSignature(in, format))
        return std::move(*refusal);

    SurveyReadResult result;
    try {
        // Built apart from the result and moved in only when every part has been read and checked,
        // so a refused file never hands out a half-filled document.
        SurveyDocument document;
        readHead(in, document);
        // The record readers follow the file's own format.
        readModelAndTail(rest, document, format);
        result.document.emplace(std::move(document));
        result.status = SurveyFileStatus::Ok;
    } catch (const std::exception& e) {
        result.document.reset();
        result.status = SurveyFileStatus::FileError;
        result.detail = e.what();
    } catch (...) {
        result.document.reset();
        result.status = SurveyFileStatus::FileError;
        result.detail = "unknown error";
    }
    return result;
}

} // namespace

QString SurveyReadResult::message() const
{
    switch (status) {
    case SurveyFileStatus::Ok:
        return {};
    case SurveyFileStatus::ErrorFile:
        return QString::fromLatin1(surveyErrorFileText);
    case SurveyFileStatus::FileError:
        break;
    }
    return QString::fromLatin1(surveyFileErrorText);
}

ReadOutcome<SurveyDocument> SurveyReadResult::outcome() &&
{
    // Callable on an expiring result only, because the document is moved out instead of copied;
    // the refusal carries the general text with the precise reason beneath it.
    if (!ok())
        return ReadOutcome<SurveyDocument>::refused(message(), QString::fromStdString(detail));
    return ReadOutcome<SurveyDocument>::of(std::move(*document));
}

SurveyReadResult readSurveyBytes(std::string_view bytes)
{
    // Splits where the file reader does, so both ways in share readSurvey(). Bytes shorter than
    // the header leave an empty rest.
    const std::string_view head = bytes.substr(0, std::min(bytes.size(), surveyHeaderSize));
    const std::string_view rest = bytes.substr(head.size());
    MemoryStreamBuf buffer(rest.data(), rest.size());
    std::istream stream(&buffer);
    return readSurvey(head, stream);
}

SurveyReadResult readSurveyFile(const std::string& path)
{
    // A named pipe put where a survey file was must not hold the window in open(2).
    const RegularFile file(path);
    if (file.status() == RegularFile::Status::NotRegular)
        return refused(SurveyFileStatus::ErrorFile, "not a regular file");
    if (!file.isOpen())
        return refused(SurveyFileStatus::ErrorFile, file.error());
    // The descriptor belongs to `file`, which must live until the last read below.
    const int fd = file.descriptor();

    std::string head(surveyHeaderSize, '\0');
    const std::optional<std::size_t> got = readUpTo(fd, head.data(), head.size());
    // errno is used at once, before another call can change it.
    if (!got)
        return refused(SurveyFileStatus::FileError, systemError(errno));
    // Cut to what was read, so that the zeros of the initial fill are not taken for file content
    // when the file is shorter than the header.
    head.resize(*got);
    if (file.size() > largestSurveyFile) {
        // Still tell a foreign file from a damaged survey file.
        ByteReader in(head);
        std::int32_t format = 0;
        if (auto refusal = checkSignature(in, format))
            return std::move(*refusal);
        return refused(SurveyFileStatus::FileError, "the file is too large for a survey file");
    }
    try {
        // The rest is read as the model reader goes: a count it refuses costs no more reading.
        DescriptorStreamBuf buffer(fd);
        // Reading goes on at the descriptor's current position, which is the start of the model
        // because the head was read from the same descriptor.
        std::istream stream(&buffer);
        SurveyReadResult result = readSurvey(head, stream);
        // To the stream a failed read(2) looks like the end of the data, and the model reader
        // would call the file truncated. The system's own reason therefore replaces whatever
        // result came back.
        if (buffer.error() != 0)
            return refused(SurveyFileStatus::FileError, systemError(buffer.error()));
        return result;
    } catch (const std::exception& e) {
        return refused(SurveyFileStatus::FileError, e.what());
    }
}

QString surveyDocumentProblem(const SurveyDocument& document)
{
    return QString::fromStdString(documentProblem(document));
}

std::string writeSurveyBytes(const SurveyDocument& document)
{
    // Checked before anything is built: a document the reader would refuse throws
    // std::invalid_argument instead of giving bytes that cannot be opened.
    const std::string problem = documentProblem(document);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    std::string bytes;
    bytes.reserve(estimatedSize(document));
    StringSink sink(bytes);
    std::ostream out(&sink);
    writeDocument(out, document);
    return bytes;
}

bool sameSurveyImage(const SurveyDocument& a, const SurveyDocument& b)
{
    return sameSurveyImage(a, b, b.model);
}

bool sameSurveyImage(const SurveyDocument& a, const SurveyDocument& bAround, const KelverGrid& bModel)
{
    // Documents that cannot be written have no image to compare: two such documents count as the
    // same, and one beside a writable one as different. bAround's own model is ignored throughout
    // in favour of bModel.
    const bool aWritable = documentProblem(a).empty();
    const bool bWritable = documentProblem(bAround, bModel).empty();
    if (!aWritable || !bWritable)
        return aWritable == bWritable;
    return imageAroundModel(a) == imageAroundModel(bAround) && sameKelverGridImage(a.model, bModel);
}

std::uint64_t surveyFileSizeEstimate(const SurveyDocument& document)
{
    return estimatedSize(document);
}

WriteOutcome writeSurveyFile(AtomicFile& file, const SurveyDocument& document, ProgressSink* progress)
{
    // Expects a file the caller has opened, and leaves the commit to the caller on success. On any
    // other outcome the file has already been cancelled here.
    const QString name = file.fileName();
    auto failed = [&name, &file](const QString& why) {
        file.cancel();
        return WriteOutcome::failed(QStringLiteral("The file \"%1\" could not be written: %2").arg(name, why), name);
    };
    const QString problem = surveyDocumentProblem(document);
    if (!problem.isEmpty())
        return failed(problem);
    ProgressTask task(progress, QStringLiteral("Writing the survey file ..."));
    bool written = false;
    bool cancelled = false;
    try {
        DeviceSink sink(file, &task, estimatedSize(document));
        std::ostream out(&sink);
        writeDocument(out, document);
        // Pushes out the last, partly filled buffer. Its failure or a cancel noticed in it must
        // show in the stream before `written` is taken.
        out.flush();
        written = static_cast<bool>(out);
        cancelled = sink.wasCancelled();
    } catch (const std::exception& e) {
        return failed(QString::fromStdString(e.what()));
    }
    // Asked before `written`, because a cancel also fails the stream and would otherwise be
    // reported as a write error.
    if (cancelled) {
        file.cancel();
        return WriteOutcome::cancelled(writingCancelledMessage(name));
    }
    // The reason is fetched as the argument, before the lambda cancels the file.
    if (!written)
        return failed(file.errorReason());
    task.finish();
    return WriteOutcome::of({});
}

WriteOutcome writeSurveyFile(const SurveyDocument& document, const std::string& path)
{
    const QString name = QString::fromStdString(path);
    AtomicFile file(name);
    if (!file.open())
        return WriteOutcome::failed(
            QStringLiteral("The file \"%1\" could not be written: %2").arg(name, file.errorReason()), name);
    // No progress sink is passed, so this form cannot be cancelled by the user.
    WriteOutcome outcome = writeSurveyFile(file, document);
    if (!outcome.written())
        return outcome;
    // Until the commit succeeds, nothing has been written as far as the caller is concerned; only
    // then is the name given back in the outcome.
    if (!file.commit())
        return WriteOutcome::failed(
            QStringLiteral("The file \"%1\" could not be written: %2").arg(name, file.errorReason()), name);
    return WriteOutcome::of({name});
}

QString fileComponentProblem(const std::string& name)
{
    if (name.empty())
        return QStringLiteral("The grid name is empty.");
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return QStringLiteral("The grid name must not contain \"/\" or \"\\\".");
    // Refuses two dots anywhere, so "line..2" fails as well as ".."; single dots as in "line.2"
    // pass.
    if (name.find("..") != std::string::npos)
        return QStringLiteral("The grid name must not contain \"..\".");
    for (const char c : name) {
        // Where char is signed, the bytes of a UTF-8 letter such as "é" (C3 A9) would be negative
        // and count as control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return QStringLiteral("The grid name must not contain control characters.");
    }
    return {};
}

SurveyFolderPaths surveyFolderPaths(const std::string& folder, const std::string& gridName)
{
    // No folder at all (a survey opened by a bare relative name): the current directory.
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/')
        base.push_back('/');
    // The name is joined as given; fileComponentProblem() is the check for it. Extensions are
    // appended, never replaced: folder "/data" or "/data/" with "line.2" gives "/data/line.2.tom".
    base += gridName;
    return SurveyFolderPaths{base + ".tom", base + ".txt", base + ".kml", base + ".gpx"};
}

std::string folderOfPath(const std::string& path)
{
    // "/data/a.tom" gives "/data", "/a.tom" gives "/" and "a.tom" gives an empty text, which
    // surveyFolderPaths() takes as the current directory.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}
