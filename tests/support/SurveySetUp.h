#pragma once

#include "session/SurveySession.h"

#include <QString>

#include <string>
#include <utility>

// Ways a test lays out the open survey, now that the session hands it out read-only.

// A survey planned by hand (a survey file's document, a positions CSV's import, a KML placement)
// taken as the open one, as a read of that file would be.
template <class Planned> void takePlanned(SurveySession& session, Planned&& planned, const std::string& path)
{
    session.take(OpenOutcome::of(PlannedSurvey(std::forward<Planned>(planned))), path);
}

// One edit of the open survey, as the user's would be (a step of the history): true when the
// session took it and the change, a placement say, answered true.
template <class Change> bool editSurvey(SurveySession& session, Change&& change)
{
    bool answer = false;
    const QString refused = session.edit([&](KelverGrid& grid) { answer = std::forward<Change>(change)(grid); });
    return refused.isEmpty() && answer;
}

// The open survey changed by build() and opened again as a read survey file leaves it: the same
// path and zoom, an empty history.
template <class Build> void reopenBuilt(SurveySession& session, Build&& build)
{
    SurveyDocument document = session.document(CoordinateFormat::LatLongDecimal);
    std::forward<Build>(build)(document.model);
    takePlanned(session, std::move(document), session.path());
}
