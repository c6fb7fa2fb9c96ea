#pragma once

// The one JSON text reader of the program. Every document read from disk goes through it:
// JsonReader::parseText builds a document with it, and the event-stream readers take its events
// one by one without building one.
//
// What it accepts is standard JSON (RFC 8259) in UTF-8, as one document filling the whole text:
// - a UTF-8 byte-order mark before the document is skipped; any other byte after the document,
//   a NUL byte included, is refused;
// - nesting deeper than kMaxNesting arrays and objects is refused before it costs memory;
// - strings must be valid UTF-8 without raw control characters; escapes must pair surrogates;
// - a whole number that fits int64 or uint64 is an integer, any other number a double; a number
//   too large for a double is refused, one too small for it reads as the nearest double (zero
//   or a subnormal);
// - a key repeated in one object is refused by every reader: JsonReader::parseText throws JsonError
//   at the key's path ("tracks[1].b: duplicate key"), the event-stream readers say the same.
// A text that breaks a rule throws JsonError at path "" saying "not valid JSON (…, at byte N)".

#include "Core/Json.h"
#include "Core/Utf8.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vorlane::json {

inline constexpr int kMaxNesting = 512;

// A number written with more digits or a larger exponent than a double holds: the nearest double,
// or nothing when it is too large. `text` is a valid JSON number.
std::optional<double> parseDoubleOutOfRange(std::string_view text);

// Parses `text`, handing each value to `handler` as it is read. A handler has these members, each
// returning false to stop the parse (it then keeps its own reason, and parseEvents returns false):
//   bool null(); bool boolean(bool); bool integer(int64_t); bool unsignedInteger(uint64_t);
//   bool floating(double value, std::string_view asWritten);
//   bool string(std::string& text);   bool key(std::string& name);   (both may be moved from)
//   bool beginObject(); bool endObject(); bool beginArray(); bool endArray();
// True when the whole text was read. Throws JsonError for text that is not JSON.
template <class Handler> bool parseEvents(std::string_view text, Handler& handler);

// ---- implementation ------------------------------------------------------------------------------

namespace detail {

[[noreturn]] void failText(const char* problem, std::size_t offset);

template <class Handler> class EventParser {
public:
    EventParser(std::string_view text, Handler& handler)
        : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()), m_handler(handler) {}

    bool document() {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) m_p += 3;
        skipSpace();
        if (!value(0)) return false;
        skipSpace();
        if (m_p != m_end) fail("unexpected text after the document");
        return true;
    }

private:
    [[noreturn]] void fail(const char* problem) const { failText(problem, static_cast<std::size_t>(m_p - m_begin)); }

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }

    void literal(const char* word, std::size_t length) {
        if (static_cast<std::size_t>(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            fail("unexpected character");
        m_p += length;
    }

    bool value(int depth) {
        if (m_p >= m_end) fail("unexpected end");
        switch (*m_p) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"':
            readString();
            return m_handler.string(m_text);
        case 't': literal("true", 4); return m_handler.boolean(true);
        case 'f': literal("false", 5); return m_handler.boolean(false);
        case 'n': literal("null", 4); return m_handler.null();
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) return number();
            fail("unexpected character");
        }
    }

    bool object(int depth) {
        if (depth > kMaxNesting) fail("nesting too deep");
        ++m_p;   // '{'
        if (!m_handler.beginObject()) return false;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return m_handler.endObject();
        }
        while (true) {
            skipSpace();
            if (m_p >= m_end || *m_p != '"') fail("expected a key");
            readString();
            if (!m_handler.key(m_text)) return false;
            skipSpace();
            if (m_p >= m_end || *m_p != ':') fail("expected ':'");
            ++m_p;
            skipSpace();
            if (!value(depth)) return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p >= m_end || *m_p != '}') fail("expected ',' or '}'");
            ++m_p;
            return m_handler.endObject();
        }
    }

    bool array(int depth) {
        if (depth > kMaxNesting) fail("nesting too deep");
        ++m_p;   // '['
        if (!m_handler.beginArray()) return false;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return m_handler.endArray();
        }
        while (true) {
            skipSpace();
            if (!value(depth)) return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p >= m_end || *m_p != ']') fail("expected ',' or ']'");
            ++m_p;
            return m_handler.endArray();
        }
    }

    bool number() {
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
                if (std::from_chars(start, m_p, v).ec == std::errc()) return m_handler.integer(v);
            } else {
                uint64_t v = 0;
                if (std::from_chars(start, m_p, v).ec == std::errc()) return m_handler.unsignedInteger(v);
            }
            // Too large for an integer: read as a double, as other readers do.
        }
        const std::string_view written(start, static_cast<std::size_t>(m_p - start));
        double v = 0;
        const auto [end, ec] = std::from_chars(start, m_p, v);
        if (ec != std::errc() || end != m_p) {
            const auto nearest = parseDoubleOutOfRange(written);
            if (!nearest) {
                m_p = start;
                const std::string problem = "number out of range: " + std::string(written.substr(0, 40));
                fail(problem.c_str());
            }
            v = *nearest;
        }
        return m_handler.floating(v, written);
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

    // The string at m_p into m_text, unescaped.
    void readString() {
        ++m_p;   // '"'
        m_text.clear();
        const char* run = m_p;
        while (true) {
            if (m_p >= m_end) fail("unterminated string");
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                m_text.append(run, m_p);
                ++m_p;
                return;
            }
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                ++m_p;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t length =
                    utf8::sequenceLength(std::string_view(m_p, static_cast<std::size_t>(m_end - m_p)));
                if (length == 0) fail("invalid UTF-8");
                m_p += length;
                continue;
            }
            if (c < 0x20) fail("control character in a string");
            m_text.append(run, m_p);   // c is '\\'
            ++m_p;
            if (m_p >= m_end) fail("unterminated string");
            switch (*m_p++) {
            case '"': m_text.push_back('"'); break;
            case '\\': m_text.push_back('\\'); break;
            case '/': m_text.push_back('/'); break;
            case 'b': m_text.push_back('\b'); break;
            case 'f': m_text.push_back('\f'); break;
            case 'n': m_text.push_back('\n'); break;
            case 'r': m_text.push_back('\r'); break;
            case 't': m_text.push_back('\t'); break;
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
                utf8::append(m_text, static_cast<char32_t>(cp));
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
    Handler& m_handler;
    std::string m_text;
};

}  // namespace detail

template <class Handler> bool parseEvents(std::string_view text, Handler& handler) {
    return detail::EventParser<Handler>(text, handler).document();
}

}  // namespace vorlane::json
