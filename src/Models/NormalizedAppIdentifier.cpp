#include "Models/NormalizedAppIdentifier.h"

#include "Platform/Text/UnicodeText.h"

namespace vorlane {

std::optional<std::string> normalizedAppIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier) return std::nullopt;
    // Malformed bytes read as U+FFFD.
    std::string out = UnicodeText::lowercased(UnicodeText::trimmed(*identifier));
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace vorlane
