#pragma once

#include "files/WriteOutcome.h"
#include "model/GeoCoords.h"

#include <QString>

#include <cstdint>
#include <string>

class AtomicFile;
class KelverGrid;
class ProgressSink;
class TextSink;

// Pieces of the GPX document. Nesting is one tab per level; every name and description stands in
// a CDATA section on a line of its own, one level deeper than its tags. Lines within a piece are
// separated by "\n" and a piece ends without one; the document turns every "\n" into CR LF.
std::string xmlIndent(unsigned level);
// One line: the indentation and a CDATA section holding `text` (UTF-8), a "]]>" in it split.
std::string xmlCData(const std::string& text, unsigned level);
// Three lines each: the element's start tag, its CDATA line, its end tag.
std::string xmlName(const std::string& text, unsigned level);
std::string xmlDesc(const std::string& text, unsigned level);
// Eight lines: name (the grid name in double quotes) and the fixed description
// "Kelve Ravazeru converter".
std::string gpxMetadata(const QString& gridName, unsigned level);
// Eight lines: a wpt with lat and lon as "%.6f", its name and its description.
std::string gpxWaypoint(double latitude, double longitude, const std::string& name, const std::string& desc,
                        unsigned level);

// The GPX 1.1 document of a saved survey, with CR LF line ends: the metadata, then one waypoint
// for each placed receiver electrode (P1, P2, P3), then one for each placed current electrode
// unless both its grid coordinates are at infinity. Unplaced electrodes have no waypoint. The
// descriptions give positions in coordinate form `form`. Streamed into `out`; `progress`, when
// given, is told the share written and may stop it. True when all of it reached the sink, false
// when the sink failed or the user cancelled.
bool writeGpxDocument(TextSink& out, const KelverGrid& grid, const QString& gridName, CoordinateFormat form,
                      ProgressSink* progress = nullptr);
// The same document in one string.
std::string buildGpxDocument(const KelverGrid& grid, const QString& gridName, CoordinateFormat form);

// How many bytes writeGpxDocument() will write at most, for the free-space check of a save: the
// document as written but for the positions, which are counted at their widest instead of worked out.
std::uint64_t gpxDocumentSizeBound(const KelverGrid& grid, const QString& gridName, CoordinateFormat form);

// Writes the document into `file`, opened by the caller, who commits it. True when written;
// otherwise the file is cancelled and its errorMessage() names the reason (empty when the user
// cancelled). Exceptions of the conversions pass through, the file cancelled.
bool writeGpx(AtomicFile& file, const KelverGrid& grid, const QString& gridName, CoordinateFormat form,
              ProgressSink* progress = nullptr);

// Writes the document atomically to `path` as it is made. Failed, the message naming the file and
// the reason, or Cancelled with writingCancelledMessage() when the user cancelled; the old file
// stays then. Exceptions of the conversions pass through, the old file kept.
WriteOutcome writeGpx(const QString& path, const KelverGrid& grid, const QString& gridName, CoordinateFormat form,
                      ProgressSink* progress = nullptr);
