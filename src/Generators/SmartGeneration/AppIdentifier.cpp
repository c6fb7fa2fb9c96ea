#include "Generators/SmartGeneration/AppIdentifier.h"

#include "Generators/SmartGeneration/Types/UnifiedEvent.h"
#include "Core/Utf8.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>

namespace vorlane {

namespace {

constexpr std::size_t kShortestCandidate = 3;    // scalars
constexpr std::size_t kShortestContained = 5;    // scalars of the shorter compact form

std::size_t scalarCount(std::string_view text) { return utf8::decode(text).size(); }

std::vector<std::string> splitAtDots(std::string_view id) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= id.size()) {
        const std::size_t dot = id.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? id.size() : dot;
        if (end > start) parts.emplace_back(id.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Runs of letters and numbers.
std::vector<std::string> tokens(std::string_view id) {
    std::vector<std::string> result;
    std::string current;
    for (const char32_t c : utf8::decode(id)) {
        if (UnicodeText::isLetter(c) || UnicodeText::isNumber(c)) {
            utf8::append(current, c);
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

}  // namespace

const std::set<std::string, std::less<>>& ignoredAppIdentifierTokens() {
    static const std::set<std::string, std::less<>> tokens{"app", "co", "com", "corp", "io", "llc", "net", "org"};
    return tokens;
}

std::optional<std::string> eventAppIdentifier(const UnifiedEvent& event) {
    if (auto id = normalizedAppIdentifier(event.metadata.appBundleID)) return id;
    if (event.metadata.elementInfo) {
        if (auto id = normalizedAppIdentifier(event.metadata.elementInfo->applicationName)) return id;
    }
    if (const ClickEventData* click = event.click()) {
        // The click's own identifier wins when it has one, even a blank one.
        if (click->appBundleID) return normalizedAppIdentifier(click->appBundleID);
        if (click->elementInfo) return normalizedAppIdentifier(click->elementInfo->applicationName);
        return std::nullopt;
    }
    if (const UIStateSample* sample = event.uiState()) {
        if (sample->elementInfo) return normalizedAppIdentifier(sample->elementInfo->applicationName);
    }
    return std::nullopt;
}

std::string compactIdentifier(std::string_view identifier) {
    std::string out;
    out.reserve(identifier.size());
    for (const char32_t c : utf8::decode(identifier))
        if (UnicodeText::isAlphanumeric(c)) utf8::append(out, UnicodeText::toLower(c));
    return out;
}

std::set<std::string> appIdentifierCandidates(std::string_view identifier) {
    std::set<std::string> candidates{std::string(identifier), compactIdentifier(identifier)};
    if (identifier.find('.') != std::string_view::npos) {
        const std::vector<std::string> parts = splitAtDots(identifier);
        if (!parts.empty()) {
            candidates.insert(parts.back());
            candidates.insert(compactIdentifier(parts.back()));
        }
    }
    const auto& ignored = ignoredAppIdentifierTokens();
    for (const std::string& token : tokens(identifier)) {
        if (scalarCount(token) < kShortestCandidate || ignored.contains(token)) continue;
        candidates.insert(token);
        candidates.insert(compactIdentifier(token));
    }
    std::erase_if(candidates, [](const std::string& c) { return scalarCount(c) < kShortestCandidate; });
    return candidates;
}

bool appIdentifiersEquivalent(std::string_view a, std::string_view b) {
    const std::optional<std::string> left = normalizedAppIdentifier(std::string(a));
    const std::optional<std::string> right = normalizedAppIdentifier(std::string(b));
    if (!left || !right) return false;
    if (*left == *right) return true;

    const std::set<std::string> leftCandidates = appIdentifierCandidates(*left);
    const std::set<std::string> rightCandidates = appIdentifierCandidates(*right);
    const bool shared = std::any_of(leftCandidates.begin(), leftCandidates.end(),
                                    [&](const std::string& c) { return rightCandidates.contains(c); });
    if (shared) return true;

    const std::string leftCompact = compactIdentifier(*left);
    const std::string rightCompact = compactIdentifier(*right);
    if (leftCompact.empty() || rightCompact.empty()) return false;
    const bool leftShorter = scalarCount(leftCompact) <= scalarCount(rightCompact);
    const std::string& shorter = leftShorter ? leftCompact : rightCompact;
    const std::string& longer = leftShorter ? rightCompact : leftCompact;
    // Byte containment of valid UTF-8 is containment of the scalar sequences.
    return scalarCount(shorter) >= kShortestContained && longer.find(shorter) != std::string::npos;
}

}  // namespace vorlane
