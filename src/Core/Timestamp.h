#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

class JsonReader;

// A moment in UTC with whole seconds, as every stored date is.
using Timestamp = std::chrono::sys_seconds;

Timestamp currentTimestamp();

// "2026-12-16T04:33:17Z".
std::string formatIsoDate(Timestamp time);
// Reads "YYYY-MM-DDThh:mm:ssZ" (years 0000…9999, UTC); an offset, fractional seconds and anything
// else give nullopt, so whatever reads writes back in the same form.
std::optional<Timestamp> parseIsoDate(std::string_view text);

Timestamp readTimestamp(const JsonReader& in);

}  // namespace vorlane
