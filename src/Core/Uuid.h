#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

class JsonReader;

// A 128-bit identifier. Written as upper-case 36-character hyphenated text; read in either case.
struct Uuid {
    std::array<uint8_t, 16> bytes{};

    // A random (version 4) identifier. Thread-safe.
    static Uuid random();
    // Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either case; anything else gives nullopt.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;   // upper case
    bool isNil() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

// Where new identifiers come from; generators take one so that tests can make them deterministic.
using UuidSource = std::function<Uuid()>;
UuidSource randomUuidSource();
// Counts up from 00000000-0000-4000-8000-000000000001: for tests.
UuidSource sequentialUuidSource();

Uuid readUuid(const JsonReader& in);

}  // namespace vorlane

template <> struct std::hash<vorlane::Uuid> {
    std::size_t operator()(const vorlane::Uuid& id) const noexcept {
        std::size_t h = 0;
        for (auto b : id.bytes) h = h * 131 + b;
        return h;
    }
};
