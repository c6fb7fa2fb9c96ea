#include "Generators/SmartGeneration/GeneratedTimeline.h"

#include "Core/Json.h"
#include "Core/L10n.h"

#include <cmath>
#include <optional>

namespace vorlane {

namespace {

// The path of the first non-finite number in `value`, if any.
std::optional<std::string> firstNonFinite(const Json& value, const std::string& path) {
    if (value.is_number_float()) {
        if (std::isfinite(value.get<double>())) return std::nullopt;
        return path;
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (auto found = firstNonFinite(it.value(), path + "." + it.key())) return found;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto found = firstNonFinite(value[i], path + "[" + std::to_string(i) + "]")) return found;
    }
    return std::nullopt;
}

}  // namespace

GenerationError::GenerationError(std::string logText)
    : VorlaneError(L10n::string("generation.error.not_finite",
                                "The zooms could not be generated: the recorded input of this take leads to an "
                                "impossible camera position. The project was left as it was."),
                   std::move(logText)) {}

void requireFiniteValues(const GeneratedTimeline& result) {
    auto check = [](const Json& value, const std::string& name) {
        if (auto path = firstNonFinite(value, name))
            throw GenerationError("Generation produced a value that is not finite at " + *path);
    };
    check(toJson(result.cameraTrack), "cameraTrack");
    check(toJson(result.cursorTrack), "cursorTrack");
    check(toJson(result.keystrokeTrack), "keystrokeTrack");
    for (const auto& [id, speed] : result.cursorSpeeds)
        if (!std::isfinite(speed)) throw GenerationError("Generation produced a cursor speed that is not finite for " + id.toString());
    if (const auto& c = result.springConfig) {
        for (const double value : {c->positionDampingRatio, c->positionResponse, c->zoomDampingRatio, c->zoomResponse,
                                   c->tickRate, c->minZoom, c->maxZoom})
            if (!std::isfinite(value)) throw GenerationError("Generation produced a spring setting that is not finite");
    }
}

}  // namespace vorlane
