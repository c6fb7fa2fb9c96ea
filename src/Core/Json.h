#pragma once

// The JSON kit every record's reader and writer goes through.
//
// Reading is strict: a reader names the key path it failed at ("tracks[4].data.segments[3].reason"),
// refuses a bool where a number belongs, an integer field holding 12.5 or a value out of range, and
// any number that is not finite. Writing refuses NaN and infinity instead of writing null.
// nlohmann::json keeps object keys in a std::map, so every dump has sorted keys.

#include "Core/VorlaneError.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

using Json = nlohmann::json;

// A file or value that does not have the form its reader expects. `path()` is the key path of the
// failing value ("" for the document itself); the message starts with it.
class JsonError : public VorlaneError {
public:
    JsonError(std::string path, const std::string& problem);
    const std::string& path() const noexcept { return m_path; }
    const std::string& problem() const noexcept { return m_problem; }

private:
    std::string m_path;
    std::string m_problem;
};

// A read-only view on one value of a parsed document together with its key path.
// Cheap to copy: it borrows the value, so the document must outlive every reader made from it.
class JsonReader {
public:
    // Parses a whole document with the program's one JSON text reader (Core/JsonText.h): text that
    // is not one JSON document, nests deeper than 512 levels or has anything after the document
    // throws JsonError at path "" with the byte offset.
    static Json parseText(std::string_view text);

    explicit JsonReader(const Json& value, std::string path = {});

    const Json& value() const noexcept { return *m_value; }
    const std::string& path() const noexcept { return m_path; }
    [[noreturn]] void fail(const std::string& problem) const;
    // The one wording of a number outside its range, with this reader's value as found: "must be
    // within 1…240, found 500", or "must be within 0…16384 (0 excluded), found 0" when the lower end
    // itself is refused.
    [[noreturn]] void failOutsideRange(double min, double max, bool minIncluded = true) const;

    bool isNull() const noexcept { return m_value->is_null(); }
    bool isObject() const noexcept { return m_value->is_object(); }
    bool isArray() const noexcept { return m_value->is_array(); }
    bool isString() const noexcept { return m_value->is_string(); }

    // Object members. `contains` is true only for a present, non-null member.
    bool contains(std::string_view key) const;
    JsonReader operator[](std::string_view key) const;                 // required: missing or null fails
    std::optional<JsonReader> optional(std::string_view key) const;    // absent or null -> nullopt

    // Array elements.
    std::size_t size() const;                                          // fails unless an array
    JsonReader operator[](std::size_t index) const;

    // This value as a type. Each fails with "expected …" naming this reader's path.
    double asDouble() const;     // any finite number, integral or not; never a bool
    float asFloat() const;       // a finite number that fits a float
    bool asBool() const;
    std::string asString() const;
    template <std::integral Int> Int asInt() const;   // integral value within Int's range

    // The same for members: required ones fail when missing, optional ones give nullopt for absent
    // or null (a present value of the wrong type still fails).
    double number(std::string_view key) const { return (*this)[key].asDouble(); }
    float floatNumber(std::string_view key) const { return (*this)[key].asFloat(); }
    bool boolean(std::string_view key) const { return (*this)[key].asBool(); }
    std::string string(std::string_view key) const { return (*this)[key].asString(); }
    template <std::integral Int> Int integer(std::string_view key) const { return (*this)[key].asInt<Int>(); }

    std::optional<double> optionalNumber(std::string_view key) const;
    std::optional<float> optionalFloat(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    template <std::integral Int> std::optional<Int> optionalInteger(std::string_view key) const {
        auto member = optional(key);
        if (!member) return std::nullopt;
        return member->asInt<Int>();
    }

    // Reads every element of this array with `read(JsonReader)`; no element is skipped.
    template <class Read> auto elements(Read read) const {
        using T = std::invoke_result_t<Read, JsonReader>;
        std::vector<T> out;
        const std::size_t n = size();
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) out.push_back(read((*this)[i]));
        return out;
    }
    template <class Read> auto array(std::string_view key, Read read) const { return (*this)[key].elements(read); }

private:
    std::string childPath(std::string_view key) const;
    std::string childPath(std::size_t index) const;
    [[noreturn]] void expected(const char* what) const;
    int64_t integralValue(int64_t min, uint64_t max) const;

    const Json* m_value;
    std::string m_path;
};

template <std::integral Int> Int JsonReader::asInt() const {
    if constexpr (std::is_same_v<Int, bool>) {
        return asBool();
    } else if constexpr (std::is_unsigned_v<Int> && sizeof(Int) == 8) {
        if (m_value->is_number_unsigned()) return static_cast<Int>(m_value->get<uint64_t>());
        return static_cast<Int>(integralValue(0, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
    } else {
        return static_cast<Int>(integralValue(static_cast<int64_t>(std::numeric_limits<Int>::min()),
                                              static_cast<uint64_t>(std::numeric_limits<Int>::max())));
    }
}

// ---- enumerations with string raw values -------------------------------------------------------

// A table from enum values to their raw strings, so that reading and writing use one list.
template <class E> struct EnumName {
    E value;
    const char* name;
};

template <class E, std::size_t N>
E readEnum(const JsonReader& in, const EnumName<E> (&names)[N]) {
    const std::string raw = in.asString();
    for (const auto& entry : names)
        if (raw == entry.name) return entry.value;
    in.fail("unknown value \"" + raw + "\"");
}

template <class E, std::size_t N>
std::optional<E> enumFromName(std::string_view raw, const EnumName<E> (&names)[N]) {
    for (const auto& entry : names)
        if (raw == entry.name) return entry.value;
    return std::nullopt;
}

template <class E, std::size_t N>
const char* enumName(E value, const EnumName<E> (&names)[N]) {
    for (const auto& entry : names)
        if (entry.value == value) return entry.name;
    return "";
}

// ---- writing -----------------------------------------------------------------------------------

namespace json {

// A float32 field as the number its shortest text names (0.1f is written 0.1, not 0.10000000149…).
double fromFloat(float value);

// Replaces every malformed UTF-8 byte by U+FFFD (utf8::cleaned). Strings from outside (window
// titles, the accessibility tree, file names) go through it where they enter the program.
std::string cleanUtf8(std::string_view text);

// Throws JsonError naming the path of the first NaN or infinite number in `value`.
void requireFinite(const Json& value, const std::string& path = {});

// Pretty-printed (two-space indent) with sorted keys and a trailing newline: project files,
// presets, event streams. Compact, sorted keys: recovery drafts and the recent-projects list.
// Numbers in their shortest round-trip form (whole doubles keep ".0"), text as UTF-8 with
// malformed bytes replaced by U+FFFD. A number that is not finite throws JsonError naming its key
// path, and nothing is returned.
std::string dumpPretty(const Json& value);
std::string dumpCompact(const Json& value);

// Frees a large document bottom-up, leaving `value` an empty container: about a third faster than
// the destructor, which first moves every element onto a stack of its own.
void discard(Json& value);

// Sets `object[key]` only when the optional has a value: absent optionals are left out.
template <class T, class Encode>
void putOptional(Json& object, const char* key, const std::optional<T>& member, Encode encode) {
    if (member) object[key] = encode(*member);
}
template <class T> void putOptional(Json& object, const char* key, const std::optional<T>& member) {
    if (member) object[key] = *member;
}

}  // namespace json

}  // namespace vorlane
