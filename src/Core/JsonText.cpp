#include "Core/JsonText.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace vorlane {

namespace json::detail {

void failText(const char* problem, std::size_t offset) {
    throw JsonError({}, std::string("not valid JSON (") + problem + " at byte " + std::to_string(offset) + ")");
}

}  // namespace json::detail

namespace {

// Builds a document from the parser's events: each value goes into the container on top of the
// stack; containers being read are open on the stack (their parents are not touched meanwhile, so
// the pointers stay valid).
class DocumentBuilder {
public:
    Json take() { return std::move(m_result); }

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool integer(int64_t v) { return place(Json(v)); }
    bool unsignedInteger(uint64_t v) { return place(Json(v)); }
    bool floating(double v, std::string_view) { return place(Json(v)); }
    bool string(std::string& text) { return place(Json(std::move(text))); }
    bool key(std::string& name) {
        m_key = std::move(name);
        return true;
    }
    bool beginObject() {
        m_open.push_back(placed(Json(Json::value_t::object)));
        return true;
    }
    bool beginArray() {
        m_open.push_back(placed(Json(Json::value_t::array)));
        return true;
    }
    bool endObject() {
        m_open.pop_back();
        return true;
    }
    bool endArray() {
        m_open.pop_back();
        return true;
    }

private:
    bool place(Json&& value) {
        placed(std::move(value));
        return true;
    }

    Json* placed(Json&& value) {
        if (m_open.empty()) {
            m_result = std::move(value);
            return &m_result;
        }
        Json& parent = *m_open.back();
        if (auto* elements = parent.get_ptr<Json::array_t*>()) {
            elements->push_back(std::move(value));
            return &elements->back();
        }
        // Stored files have their keys sorted, so the end is almost always the right place; a
        // repeated key keeps its last value.
        auto& members = *parent.get_ptr<Json::object_t*>();
        return &members.insert_or_assign(members.end(), std::move(m_key), std::move(value))->second;
    }

    Json m_result;
    std::vector<Json*> m_open;
    std::string m_key;
};

// ---- writing ---------------------------------------------------------------------------------------

class Writer {
public:
    Writer(std::string& out, bool pretty) : m_out(out), m_pretty(pretty) {}

    void value(const Json& v, int depth) {
        switch (v.type()) {
        case Json::value_t::object: object(*v.get_ptr<const Json::object_t*>(), depth); break;
        case Json::value_t::array: array(*v.get_ptr<const Json::array_t*>(), depth); break;
        case Json::value_t::string: string(*v.get_ptr<const Json::string_t*>()); break;
        case Json::value_t::boolean: m_out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: integer(v.get<int64_t>()); break;
        case Json::value_t::number_unsigned: integer(v.get<uint64_t>()); break;
        case Json::value_t::number_float: number(v.get<double>()); break;
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary: m_out += "null"; break;
        }
    }

    bool sawNonFinite() const { return m_nonFinite; }

private:
    void newline(int depth) {
        if (!m_pretty) return;
        m_out.push_back('\n');
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void object(const Json::object_t& members, int depth) {
        if (members.empty()) {
            m_out += "{}";
            return;
        }
        m_out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) m_out.push_back(',');
            first = false;
            newline(depth + 1);
            string(key);
            m_out += m_pretty ? ": " : ":";
            value(member, depth + 1);
        }
        newline(depth);
        m_out.push_back('}');
    }

    void array(const Json::array_t& elements, int depth) {
        if (elements.empty()) {
            m_out += "[]";
            return;
        }
        m_out.push_back('[');
        bool first = true;
        for (const auto& element : elements) {
            if (!first) m_out.push_back(',');
            first = false;
            newline(depth + 1);
            value(element, depth + 1);
        }
        newline(depth);
        m_out.push_back(']');
    }

    template <class Int> void integer(Int v) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        m_out.append(buffer, end);
    }

    void number(double v) {
        if (!std::isfinite(v)) {
            m_nonFinite = true;   // the caller finds the path and throws
            m_out += "null";
            return;
        }
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        m_out.append(buffer, end);
        if (std::memchr(buffer, '.', static_cast<std::size_t>(end - buffer)) == nullptr &&
            std::memchr(buffer, 'e', static_cast<std::size_t>(end - buffer)) == nullptr)
            m_out += ".0";
    }

    void string(const std::string& text) {
        static constexpr char hex[] = "0123456789abcdef";
        const std::string_view all(text);
        const std::size_t n = text.size();
        m_out.push_back('"');
        std::size_t run = 0;   // start of the bytes not yet copied
        std::size_t i = 0;
        while (i < n) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
                ++i;
                continue;
            }
            if (c >= 0x80) {
                if (const std::size_t length = utf8::sequenceLength(all.substr(i))) {
                    i += length;
                    continue;
                }
            }
            m_out.append(text, run, i - run);
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                if (c < 0x20) {
                    const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    m_out.append(escape, sizeof escape);
                } else {
                    m_out += "\xEF\xBF\xBD";   // a malformed UTF-8 byte
                }
            }
            run = ++i;
        }
        m_out.append(text, run, n - run);
        m_out.push_back('"');
    }

    std::string& m_out;
    bool m_pretty;
    bool m_nonFinite = false;
};

std::string write(const Json& value, bool pretty) {
    // Documents are written again and again at about the same size (autosave): start from the
    // largest size seen so far, so the text is not copied at every doubling.
    static std::atomic<std::size_t> sizeHint{1 << 12};
    std::string out;
    out.reserve(sizeHint.load(std::memory_order_relaxed));
    Writer writer(out, pretty);
    writer.value(value, 0);
    if (writer.sawNonFinite()) json::requireFinite(value);   // throws, naming the path
    if (pretty) out.push_back('\n');
    std::size_t hint = sizeHint.load(std::memory_order_relaxed);
    while (out.size() + out.size() / 8 > hint &&
           !sizeHint.compare_exchange_weak(hint, out.size() + out.size() / 8, std::memory_order_relaxed)) {
    }
    return out;
}

}  // namespace

Json JsonReader::parseText(std::string_view text) {
    DocumentBuilder builder;
    json::parseEvents(text, builder);
    return builder.take();
}

namespace json {

std::optional<double> parseDoubleOutOfRange(std::string_view text) {
    // strtod gives the nearest double for any length of digits and HUGE_VAL past the largest; in
    // the C locale, whatever the process's numeric locale is.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    const double value = ::strtod_l(copy.c_str(), nullptr, cLocale);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string dumpPretty(const Json& value) { return write(value, true); }
std::string dumpCompact(const Json& value) { return write(value, false); }

void discard(Json& value) {
    if (auto* members = value.get_ptr<Json::object_t*>()) {
        for (auto& [key, member] : *members)
            if (member.is_structured()) discard(member);
        members->clear();
    } else if (auto* elements = value.get_ptr<Json::array_t*>()) {
        for (auto& element : *elements)
            if (element.is_structured()) discard(element);
        elements->clear();
    }
}

}  // namespace json

}  // namespace vorlane
