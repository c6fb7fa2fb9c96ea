#include "Core/Json.h"

#include "Core/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorlane {

JsonError::JsonError(std::string path, const std::string& problem)
    : VorlaneError((path.empty() ? std::string() : path + ": ") + problem), m_path(std::move(path)),
      m_problem(problem) {}

JsonReader::JsonReader(const Json& value, std::string path) : m_value(&value), m_path(std::move(path)) {}

void JsonReader::fail(const std::string& problem) const { throw JsonError(m_path, problem); }

namespace {

// Whole numbers without a decimal part, others as printf's %g.
std::string rangeNumberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<int64_t>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

void JsonReader::failOutsideRange(double min, double max, bool minIncluded) const {
    std::string problem = "must be within " + rangeNumberText(min) + "\u2026" + rangeNumberText(max);
    if (!minIncluded) problem += " (" + rangeNumberText(min) + " excluded)";
    std::string found;
    if (m_value->is_number_float()) found = rangeNumberText(m_value->get<double>());
    else found = m_value->dump();
    fail(problem + ", found " + found);
}

void JsonReader::expected(const char* what) const {
    const char* actual = m_value->type_name();
    if (m_value->is_number_float() || m_value->is_number_integer() || m_value->is_number_unsigned())
        actual = "number";
    fail(std::string("expected ") + what + ", found " + actual);
}

std::string JsonReader::childPath(std::string_view key) const {
    if (m_path.empty()) return std::string(key);
    std::string out;
    out.reserve(m_path.size() + key.size() + 1);
    out.append(m_path).append(".").append(key);
    return out;
}

std::string JsonReader::childPath(std::size_t index) const {
    return m_path + "[" + std::to_string(index) + "]";
}

bool JsonReader::contains(std::string_view key) const {
    if (!m_value->is_object()) return false;
    auto it = m_value->find(key);
    return it != m_value->end() && !it->is_null();
}

JsonReader JsonReader::operator[](std::string_view key) const {
    if (!m_value->is_object()) expected("an object");
    auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) throw JsonError(childPath(key), "missing");
    return JsonReader(*it, childPath(key));
}

std::optional<JsonReader> JsonReader::optional(std::string_view key) const {
    if (!m_value->is_object()) expected("an object");
    auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) return std::nullopt;
    return JsonReader(*it, childPath(key));
}

std::size_t JsonReader::size() const {
    if (!m_value->is_array()) expected("an array");
    return m_value->size();
}

JsonReader JsonReader::operator[](std::size_t index) const {
    if (!m_value->is_array()) expected("an array");
    if (index >= m_value->size()) throw JsonError(childPath(index), "missing");
    return JsonReader((*m_value)[index], childPath(index));
}

double JsonReader::asDouble() const {
    if (!m_value->is_number()) expected("a number");
    const double v = m_value->get<double>();
    if (!std::isfinite(v)) fail("expected a finite number");
    return v;
}

float JsonReader::asFloat() const {
    const double v = asDouble();
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) fail("number out of range");
    return static_cast<float>(v);
}

bool JsonReader::asBool() const {
    if (!m_value->is_boolean()) expected("a boolean");
    return m_value->get<bool>();
}

std::string JsonReader::asString() const {
    if (!m_value->is_string()) expected("a string");
    return m_value->get<std::string>();
}

int64_t JsonReader::integralValue(int64_t min, uint64_t max) const {
    if (m_value->is_number_unsigned()) {
        const uint64_t v = m_value->get<uint64_t>();
        if (v > max) fail("integer out of range");
        return static_cast<int64_t>(v);
    }
    if (m_value->is_number_integer()) {
        const int64_t v = m_value->get<int64_t>();
        if (v < min || (v >= 0 && static_cast<uint64_t>(v) > max)) fail("integer out of range");
        return v;
    }
    if (m_value->is_number_float()) {
        const double v = m_value->get<double>();
        if (!std::isfinite(v) || std::trunc(v) != v) fail("expected an integer, found " + m_value->dump());
        // Both bounds are exact in double arithmetic only up to 2^53; beyond that refuse rather than round.
        if (v < static_cast<double>(min) || v > static_cast<double>(max) || std::fabs(v) > 9007199254740992.0)
            fail("integer out of range");
        return static_cast<int64_t>(v);
    }
    expected("an integer");
}

std::optional<double> JsonReader::optionalNumber(std::string_view key) const {
    auto member = optional(key);
    if (!member) return std::nullopt;
    return member->asDouble();
}

std::optional<float> JsonReader::optionalFloat(std::string_view key) const {
    auto member = optional(key);
    if (!member) return std::nullopt;
    return member->asFloat();
}

std::optional<bool> JsonReader::optionalBoolean(std::string_view key) const {
    auto member = optional(key);
    if (!member) return std::nullopt;
    return member->asBool();
}

std::optional<std::string> JsonReader::optionalString(std::string_view key) const {
    auto member = optional(key);
    if (!member) return std::nullopt;
    return member->asString();
}

namespace json {

double fromFloat(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);  // requireFinite refuses it on write
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = static_cast<double>(value);
    if (ec == std::errc()) std::from_chars(buffer, end, out);
    return out;
}

std::string cleanUtf8(std::string_view text) { return utf8::cleaned(text); }

void requireFinite(const Json& value, const std::string& path) {
    switch (value.type()) {
    case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) throw JsonError(path, "cannot write a number that is not finite");
        break;
    case Json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it)
            requireFinite(it.value(), path.empty() ? it.key() : path + "." + it.key());
        break;
    case Json::value_t::array:
        for (std::size_t i = 0; i < value.size(); ++i) requireFinite(value[i], path + "[" + std::to_string(i) + "]");
        break;
    default:
        break;
    }
}

}  // namespace json

}  // namespace vorlane
