#pragma once

// How the smart-generation stages tell applications apart. The normalisation itself sits with the
// recorded-event records, because the event-stream adapter applies it to every click it reads.
#include "Models/NormalizedAppIdentifier.h"

#include <set>
#include <string_view>

namespace vorlane {

struct UnifiedEvent;

// Tolerant matching of application identifiers: clicks and pointer samples carry a reverse-domain
// identifier, UI states the application's display name, and both must still be recognised as the same
// application. Lengths are counted in Unicode scalars. Pure and thread-safe.

// Tokens too generic to identify an application ("com", "org", …); skipped by the token rule.
const std::set<std::string, std::less<>>& ignoredAppIdentifierTokens();

// The application of an event: its metadata identifier, else its metadata element's application name,
// else the identifier carried by its click or UI-state payload; normalised; nothing when none is usable.
std::optional<std::string> eventAppIdentifier(const UnifiedEvent& event);

// Only the letters, marks and digits of any script, lower-cased ("Text Pad" → "textpad").
std::string compactIdentifier(std::string_view identifier);

// The forms under which a trimmed, lower-cased identifier may match another: itself, its last dotted
// part, its tokens that are not generic, and the compact form of each; none of 2 characters or less.
std::set<std::string> appIdentifierCandidates(std::string_view identifier);

// Whether two identifiers name the same application: equal once normalised, sharing a candidate, or one
// compact form containing the other when the shorter has more than 4 characters. Symmetric, not
// transitive; a blank identifier matches nothing.
bool appIdentifiersEquivalent(std::string_view a, std::string_view b);

}  // namespace vorlane
