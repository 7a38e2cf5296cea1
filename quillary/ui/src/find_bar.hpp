#pragma once
// Find, as the frame shows it: the bar above the document (the text to find,
// the count of matches, next and previous, the case and narrowing options),
// which reports what the user asked, and the frame's find step, which has the
// tab's session carry that out and brings the current match into view.

#include "quillary/find_session.hpp"
#include "quillary/render.hpp"

#include "arbolet/selection.hpp"
#include "toolkit/id.hpp"

#include <optional>

namespace quillary {

// While the session is open: the bar, the session's step through `document`,
// and the current match brought into view when the step asks (the sections
// around it opened in the tree `tree`, the one holding it selected). The
// matches for the view to show; none while closed. When the narrowed copy
// puts other sections in the places of those it showed, a field being typed
// into there lets go.
std::optional<FindView> find_ui(FindSession& session, const Document& document, toolkit::Id tree,
                                arbolet::Selection& selection);

} // namespace quillary
