#include "Project/JsonDocumentText.h"

#include "Core/Json.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorlane::jsonText {

namespace {

// Length of the valid UTF-8 sequence at s[i] (2…4), or 0 when it is not one.
std::size_t utf8SequenceLength(const unsigned char* s, std::size_t n, std::size_t i) {
    const unsigned char c = s[i];
    std::size_t length = 0;
    uint32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) length = 2, minimum = 0x80;
    else if ((c & 0xF0) == 0xE0) length = 3, minimum = 0x800;
    else if ((c & 0xF8) == 0xF0) length = 4, minimum = 0x10000;
    else return 0;
    if (i + length > n) return 0;
    uint32_t codePoint = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (s[i + k] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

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
        if (std::memchr(buffer, '.', end - buffer) == nullptr && std::memchr(buffer, 'e', end - buffer) == nullptr)
            m_out += ".0";
    }

    void string(const std::string& text) {
        static constexpr char hex[] = "0123456789abcdef";
        const auto* s = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        m_out.push_back('"');
        std::size_t run = 0;   // start of the bytes not yet copied
        std::size_t i = 0;
        while (i < n) {
            const unsigned char c = s[i];
            if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
                ++i;
                continue;
            }
            if (c >= 0x80) {
                if (const std::size_t length = utf8SequenceLength(s, n, i)) {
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
                    m_out += "\xEF\xBF\xBD";   // an invalid UTF-8 byte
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
    static std::atomic<std::size_t> sizeHint{1 << 16};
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

// ---- reading ---------------------------------------------------------------------------------------

class Parser {
public:
    explicit Parser(std::string_view text)
        : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()) {}

    Json document() {
        skipSpace();
        Json value = parseValue(0);
        skipSpace();
        if (m_p != m_end) fail("unexpected text after the document");
        return value;
    }

private:
    static constexpr int kMaxDepth = 512;

    [[noreturn]] void fail(const char* problem) const {
        throw JsonError({}, std::string("not valid JSON (") + problem + " at byte " +
                                std::to_string(m_p - m_begin) + ")");
    }

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }

    void expect(char c, const char* problem) {
        skipSpace();
        if (m_p >= m_end || *m_p != c) fail(problem);
        ++m_p;
    }

    void literal(const char* word, std::size_t length) {
        if (static_cast<std::size_t>(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            fail("unexpected character");
        m_p += length;
    }

    Json parseValue(int depth) {
        if (m_p >= m_end) fail("unexpected end");
        switch (*m_p) {
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': return Json(parseString());
        case 't': literal("true", 4); return Json(true);
        case 'f': literal("false", 5); return Json(false);
        case 'n': literal("null", 4); return Json(nullptr);
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) return parseNumber();
            fail("unexpected character");
        }
    }

    Json parseObject(int depth) {
        if (depth > kMaxDepth) fail("nesting too deep");
        ++m_p;   // '{'
        Json result(Json::value_t::object);
        auto& members = *result.get_ptr<Json::object_t*>();
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return result;
        }
        while (true) {
            skipSpace();
            if (m_p >= m_end || *m_p != '"') fail("expected a key");
            std::string key = parseString();
            expect(':', "expected ':'");
            skipSpace();
            Json member = parseValue(depth);
            // Stored files have their keys sorted, so the end is almost always the right place.
            members.insert_or_assign(members.end(), std::move(key), std::move(member));
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            expect('}', "expected ',' or '}'");
            return result;
        }
    }

    Json parseArray(int depth) {
        if (depth > kMaxDepth) fail("nesting too deep");
        ++m_p;   // '['
        Json result(Json::value_t::array);
        auto& elements = *result.get_ptr<Json::array_t*>();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return result;
        }
        while (true) {
            skipSpace();
            elements.push_back(parseValue(depth));
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            expect(']', "expected ',' or ']'");
            return result;
        }
    }

    Json parseNumber() {
        const char* start = m_p;
        bool negative = false;
        bool integral = true;
        if (*m_p == '-') {
            negative = true;
            ++m_p;
        }
        const auto digits = [&] {
            const char* first = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
            return m_p - first;
        };
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9')) fail("invalid number");
        if (*m_p == '0' && m_p + 1 < m_end && m_p[1] >= '0' && m_p[1] <= '9') fail("invalid number");
        digits();
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (digits() == 0) fail("invalid number");
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (digits() == 0) fail("invalid number");
        }
        if (integral) {
            if (negative) {
                int64_t v = 0;
                if (std::from_chars(start, m_p, v).ec == std::errc()) return Json(v);
            } else {
                uint64_t v = 0;
                if (std::from_chars(start, m_p, v).ec == std::errc()) return Json(v);
            }
            // Too large for an integer: read as a double, as other readers do.
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(start, m_p, v);
        if (ec != std::errc() || end != m_p) fail("number out of range");
        return Json(v);
    }

    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    uint32_t hex4() {
        if (m_end - m_p < 4) fail("invalid escape");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
            else fail("invalid escape");
        }
        return v;
    }

    std::string parseString() {
        ++m_p;   // '"'
        std::string out;
        const auto* s = reinterpret_cast<const unsigned char*>(m_begin);
        const auto n = static_cast<std::size_t>(m_end - m_begin);
        const char* run = m_p;
        while (true) {
            if (m_p >= m_end) fail("unterminated string");
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                out.append(run, m_p);
                ++m_p;
                return out;
            }
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                ++m_p;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t length = utf8SequenceLength(s, n, static_cast<std::size_t>(m_p - m_begin));
                if (length == 0) fail("invalid UTF-8");
                m_p += length;
                continue;
            }
            if (c < 0x20) fail("control character in a string");
            out.append(run, m_p);   // c is '\\'
            ++m_p;
            if (m_p >= m_end) fail("unterminated string");
            switch (*m_p++) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                uint32_t cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') fail("unpaired surrogate");
                    m_p += 2;
                    const uint32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail("unpaired surrogate");
                }
                appendUtf8(out, cp);
                break;
            }
            default: fail("invalid escape");
            }
            run = m_p;
        }
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

}  // namespace

std::string writePretty(const Json& value) { return write(value, true); }
std::string writeCompact(const Json& value) { return write(value, false); }
Json parse(std::string_view text) { return Parser(text).document(); }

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

}  // namespace vorlane::jsonText
