#include "Models/EventStreamRecords.h"

#include "Core/Json.h"
#include "Core/JsonText.h"
#include "Core/Utf8.h"
#include "Platform/Memory/MemoryAdvice.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>
#include <variant>

namespace vorlane {

namespace {

// ---- one table per record: its keys in sorted order with the member each names ----------------
// The same table writes the record (keys come out sorted, absent optionals left out) and reads it
// (members that are not optional are required).

template <class R>
using Member = std::variant<int64_t R::*, double R::*, bool R::*, std::string R::*, std::vector<std::string> R::*,
                            std::optional<uint16_t> R::*, std::optional<double> R::*, std::optional<bool> R::*,
                            std::optional<std::string> R::*>;

template <class R> struct Field {
    std::string_view key;
    Member<R> member;
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class R> bool isRequired(const Member<R>& member) {
    return std::visit(
        [](auto pointer) {
            using T = std::remove_cvref_t<decltype(std::declval<R&>().*pointer)>;
            return !IsOptional<T>::value;
        },
        member);
}

template <class R, std::size_t N> constexpr bool sortedKeys(const Field<R> (&fields)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (!(fields[i - 1].key < fields[i].key)) return false;
    return true;
}

#define FIELD(R, name) Field<R>{#name, &R::name}

using Move = StrandMouseMoveEvent;
constexpr Field<Move> kMoveFields[] = {
    FIELD(Move, activeModifiers), FIELD(Move, button), FIELD(Move, cursorId), FIELD(Move, processTimeMs),
    FIELD(Move, type),            FIELD(Move, unixTimeMs), FIELD(Move, x),    FIELD(Move, y),
};

using Click = StrandMouseClickEvent;
constexpr Field<Click> kClickFields[] = {
    FIELD(Click, activeModifiers), FIELD(Click, button),         FIELD(Click, cursorId),
    FIELD(Click, elementAppName),  FIELD(Click, elementFrameH),  FIELD(Click, elementFrameW),
    FIELD(Click, elementFrameX),   FIELD(Click, elementFrameY),  FIELD(Click, elementIsClickable),
    FIELD(Click, elementRole),     FIELD(Click, elementSubrole), FIELD(Click, elementTitle),
    FIELD(Click, processTimeMs),   FIELD(Click, type),           FIELD(Click, unixTimeMs),
    FIELD(Click, x),               FIELD(Click, y),
};

using Key = StrandKeystrokeEvent;
constexpr Field<Key> kKeyFields[] = {
    FIELD(Key, activeModifiers), FIELD(Key, character), FIELD(Key, isARepeat), FIELD(Key, keyCode),
    FIELD(Key, processTimeMs),   FIELD(Key, type),      FIELD(Key, unixTimeMs),
};

using UIState = StrandUIStateEvent;
constexpr Field<UIState> kUIStateFields[] = {
    FIELD(UIState, caretH),         FIELD(UIState, caretW),         FIELD(UIState, caretX),
    FIELD(UIState, caretY),         FIELD(UIState, cursorX),        FIELD(UIState, cursorY),
    FIELD(UIState, elementAppName), FIELD(UIState, elementFrameH),  FIELD(UIState, elementFrameW),
    FIELD(UIState, elementFrameX),  FIELD(UIState, elementFrameY),  FIELD(UIState, elementIsClickable),
    FIELD(UIState, elementRole),    FIELD(UIState, elementSubrole), FIELD(UIState, elementTitle),
    FIELD(UIState, processTimeMs),  FIELD(UIState, unixTimeMs),
};

#undef FIELD

template <class R> struct Schema;
template <> struct Schema<Move> { static constexpr const auto& fields = kMoveFields; };
template <> struct Schema<Click> { static constexpr const auto& fields = kClickFields; };
template <> struct Schema<Key> { static constexpr const auto& fields = kKeyFields; };
template <> struct Schema<UIState> { static constexpr const auto& fields = kUIStateFields; };

// ---- writing -----------------------------------------------------------------------------------
// The layout is the one json::dumpPretty gives (two-space indent, sorted keys, a final newline), so
// a file reads the same whether it was streamed or dumped from a document.

void appendInteger(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendNumber(std::string& out, double value, std::string_view key) {
    if (!std::isfinite(value))
        throw EventStreamFormatError("Cannot write the number " + std::to_string(value) + " under \"" +
                                     std::string(key) + "\": it is not finite");
    char buffer[64];
    // The shortest text that reads back to the same double, as nlohmann writes it ("20.0", "0.1").
    char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void appendEscaped(std::string& out, std::string_view raw) {
    std::string cleaned;
    for (unsigned char c : raw)
        if (c >= 0x80) {
            cleaned = utf8::cleaned(raw);
            raw = cleaned;
            break;
        }
    out.push_back('"');
    for (char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

template <class R> void appendRecord(std::string& out, const R& record) {
    out.append("  {");
    bool first = true;
    for (const auto& field : Schema<R>::fields) {
        std::visit(
            [&](auto pointer) {
                const auto& value = record.*pointer;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (IsOptional<T>::value) {
                    if (!value) return;
                }
                out.append(first ? "\n    " : ",\n    ");
                first = false;
                appendEscaped(out, field.key);
                out.append(": ");
                auto put = [&](const auto& v) {
                    using V = std::remove_cvref_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, bool>) out.append(v ? "true" : "false");
                    else if constexpr (std::is_same_v<V, int64_t> || std::is_same_v<V, uint16_t>) appendInteger(out, v);
                    else if constexpr (std::is_same_v<V, double>) appendNumber(out, v, field.key);
                    else if constexpr (std::is_same_v<V, std::string>) appendEscaped(out, v);
                    else {
                        if (v.empty()) {
                            out.append("[]");
                            return;
                        }
                        out.append("[");
                        for (std::size_t i = 0; i < v.size(); ++i) {
                            out.append(i == 0 ? "\n      " : ",\n      ");
                            appendEscaped(out, v[i]);
                        }
                        out.append("\n    ]");
                    }
                };
                if constexpr (IsOptional<T>::value) put(*value);
                else put(value);
            },
            field.member);
    }
    out.append(first ? "}" : "\n  }");
}

// ---- reading -----------------------------------------------------------------------------------

constexpr double kLargestExactInteger = 9007199254740992.0;   // 2^53
constexpr std::size_t kMaxCharacterUnits = 4;                  // what a key event can type

// One parsed scalar as the SAX interface hands it over.
struct Scalar {
    enum class Kind { null, boolean, integer, unsignedInteger, floating, string, object, array } kind;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double floating = 0;
    std::string* text = nullptr;        // for strings: moved from
    std::string_view rawFloat;          // the number as written, for messages

    std::string found() const {
        switch (kind) {
        case Kind::null: return "null";
        case Kind::boolean: return "boolean";
        case Kind::integer: return std::to_string(integer);
        case Kind::unsignedInteger: return std::to_string(unsignedInteger);
        case Kind::floating: return rawFloat.empty() ? std::to_string(floating) : std::string(rawFloat);
        case Kind::string: return "string";
        case Kind::object: return "object";
        case Kind::array: return "array";
        }
        return "value";
    }
};

// Reads whole-number values into int64; nullopt when the value is a number but not a whole one in range,
// or not a number. `problem` says which.
std::optional<int64_t> wholeNumber(const Scalar& v, std::string& problem) {
    switch (v.kind) {
    case Scalar::Kind::integer: return v.integer;
    case Scalar::Kind::unsignedInteger:
        if (v.unsignedInteger > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            problem = "integer out of range";
            return std::nullopt;
        }
        return static_cast<int64_t>(v.unsignedInteger);
    case Scalar::Kind::floating:
        if (std::isfinite(v.floating) && std::trunc(v.floating) == v.floating) {
            if (std::fabs(v.floating) > kLargestExactInteger) {
                problem = "integer out of range";
                return std::nullopt;
            }
            return static_cast<int64_t>(v.floating);
        }
        break;
    default: break;
    }
    problem = "expected an integer, found " + v.found();
    return std::nullopt;
}

// Parses one JSON array of records, handing each finished record to `sink(index, record)`.
// `indexBase` numbers the records of a part of a longer array, for messages.
template <class R, class Sink> class StreamHandler {
public:
    StreamHandler(Sink& sink, std::size_t indexBase) : m_sink(sink), m_indexBase(indexBase) {}

    std::string error;
    std::size_t count() const { return m_count; }

    bool null() { return scalar({Scalar::Kind::null}); }
    bool boolean(bool value) {
        Scalar v{Scalar::Kind::boolean};
        v.boolean = value;
        return scalar(v);
    }
    bool integer(int64_t value) {
        Scalar v{Scalar::Kind::integer};
        v.integer = value;
        return scalar(v);
    }
    bool unsignedInteger(uint64_t value) {
        Scalar v{Scalar::Kind::unsignedInteger};
        v.unsignedInteger = value;
        return scalar(v);
    }
    bool floating(double value, std::string_view raw) {
        Scalar v{Scalar::Kind::floating};
        v.floating = value;
        v.rawFloat = raw;
        return scalar(v);
    }
    bool string(std::string& value) {
        Scalar v{Scalar::Kind::string};
        v.text = &value;
        return scalar(v);
    }


    bool beginObject() {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        switch (m_state) {
        case State::top: return fail("", "expected an array, found object");
        case State::array:
            m_state = State::record;
            m_current = R{};
            m_seen = 0;
            m_keysGiven = 0;
            m_unknownKeys.clear();
            return true;
        case State::record:
            if (m_field < 0) {
                m_skipDepth = 1;
                return true;
            }
            return fail(fieldPath(), "expected " + expectedKind() + ", found object");
        case State::strings:
            return fail(fieldPath() + "[" + std::to_string(m_stringIndex) + "]", "expected a string, found object");
        case State::done: return fail("", "unexpected value after the array");
        }
        return false;
    }

    bool key(std::string& name) {
        if (m_skipDepth > 0) return true;
        m_field = -1;
        const auto& fields = Schema<R>::fields;
        for (std::size_t i = 0; i < std::size(fields); ++i)
            if (fields[i].key == name) {
                m_field = static_cast<int>(i);
                break;
            }
        // A key given twice is refused, as every reader of the program does, whatever its values.
        if (m_field >= 0) {
            const uint64_t bit = uint64_t{1} << m_field;
            if (m_keysGiven & bit) return fail(fieldPath(), "duplicate key");
            m_keysGiven |= bit;
        } else {
            if (std::find(m_unknownKeys.begin(), m_unknownKeys.end(), name) != m_unknownKeys.end())
                return fail(elementPath() + "." + name, "duplicate key");
            m_unknownKeys.push_back(name);
        }
        return true;
    }

    bool endObject() {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        // Only a record can end here: anything else was refused or skipped when it began.
        const auto& fields = Schema<R>::fields;
        for (std::size_t i = 0; i < std::size(fields); ++i)
            if (!(m_seen & (uint64_t{1} << i)) && isRequired<R>(fields[i].member))
                return fail(elementPath() + "." + std::string(fields[i].key), "missing");
        m_sink(m_indexBase + m_count, std::move(m_current));
        ++m_count;
        m_state = State::array;
        m_field = -1;
        return true;
    }

    bool beginArray() {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        switch (m_state) {
        case State::top: m_state = State::array; return true;
        case State::array: return fail(elementPath(), "expected an object, found array");
        case State::record:
            if (m_field < 0) {
                m_skipDepth = 1;
                return true;
            }
            if (!std::holds_alternative<std::vector<std::string> R::*>(currentMember()))
                return fail(fieldPath(), "expected " + expectedKind() + ", found array");
            m_state = State::strings;
            m_stringIndex = 0;
            (m_current.*std::get<std::vector<std::string> R::*>(currentMember())).clear();
            m_seen |= uint64_t{1} << m_field;
            return true;
        case State::strings:
            return fail(fieldPath() + "[" + std::to_string(m_stringIndex) + "]", "expected a string, found array");
        case State::done: return fail("", "unexpected value after the array");
        }
        return false;
    }

    bool endArray() {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        if (m_state == State::strings) {
            m_state = State::record;
            return true;
        }
        m_state = State::done;
        return true;
    }

    bool finished() const { return m_state == State::done; }

private:
    enum class State { top, array, record, strings, done };

    bool fail(const std::string& path, const std::string& problem) {
        if (error.empty()) error = path.empty() ? problem : path + ": " + problem;
        return false;
    }
    // The record being read (or, between records, the one that would come next).
    std::string elementPath() const { return "[" + std::to_string(m_indexBase + m_count) + "]"; }
    std::string fieldPath() const { return elementPath() + "." + std::string(Schema<R>::fields[m_field].key); }
    const Member<R>& currentMember() const { return Schema<R>::fields[m_field].member; }

    std::string expectedKind() const {
        return std::visit(
            [](auto pointer) -> std::string {
                using T = std::remove_cvref_t<decltype(std::declval<R&>().*pointer)>;
                if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, std::optional<uint16_t>>) return "an integer";
                else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) return "a number";
                else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::optional<bool>>) return "a boolean";
                else if constexpr (std::is_same_v<T, std::vector<std::string>>) return "an array";
                else return "a string";
            },
            currentMember());
    }

    bool scalar(const Scalar& v) {
        if (m_skipDepth > 0) return true;
        switch (m_state) {
        case State::top: return fail("", "expected an array, found " + v.found());
        case State::array: return fail(elementPath(), "expected an object, found " + v.found());
        case State::strings:
            if (v.kind != Scalar::Kind::string)
                return fail(fieldPath() + "[" + std::to_string(m_stringIndex) + "]", "expected a string, found " + v.found());
            (m_current.*std::get<std::vector<std::string> R::*>(currentMember())).push_back(std::move(*v.text));
            ++m_stringIndex;
            return true;
        case State::record: break;
        case State::done: return fail("", "unexpected value after the array");
        }
        if (m_field < 0) return true;   // a key this record does not have
        R& record = m_current;
        std::string problem;
        const bool ok = std::visit(
            [&](auto pointer) -> bool {
                auto& member = record.*pointer;
                using T = std::remove_cvref_t<decltype(member)>;
                if (v.kind == Scalar::Kind::null) {
                    // Null reads as absent: fine for an optional, a missing value for the rest.
                    if constexpr (IsOptional<T>::value) {
                        member.reset();
                        return true;
                    } else {
                        problem = "missing";
                        return false;
                    }
                }
                if constexpr (std::is_same_v<T, int64_t>) {
                    const auto n = wholeNumber(v, problem);
                    if (!n) return false;
                    member = *n;
                } else if constexpr (std::is_same_v<T, std::optional<uint16_t>>) {
                    const auto n = wholeNumber(v, problem);
                    if (!n) return false;
                    if (*n < 0 || *n > 65535) {
                        problem = "integer out of range";
                        return false;
                    }
                    member = static_cast<uint16_t>(*n);
                } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
                    double d = 0;
                    if (v.kind == Scalar::Kind::integer) d = static_cast<double>(v.integer);
                    else if (v.kind == Scalar::Kind::unsignedInteger) d = static_cast<double>(v.unsignedInteger);
                    else if (v.kind == Scalar::Kind::floating) d = v.floating;
                    else {
                        problem = "expected a number, found " + v.found();
                        return false;
                    }
                    if (!std::isfinite(d)) {
                        problem = "expected a finite number";
                        return false;
                    }
                    member = d;
                } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::optional<bool>>) {
                    if (v.kind != Scalar::Kind::boolean) {
                        problem = "expected a boolean, found " + v.found();
                        return false;
                    }
                    member = v.boolean;
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    problem = "expected an array, found " + v.found();
                    return false;
                } else {
                    if (v.kind != Scalar::Kind::string) {
                        problem = "expected a string, found " + v.found();
                        return false;
                    }
                    if constexpr (std::is_same_v<R, Key> && std::is_same_v<T, std::optional<std::string>>) {
                        if (pointer == &Key::character && utf8::utf16Length(*v.text) > kMaxCharacterUnits) {
                            problem = "longer than " + std::to_string(kMaxCharacterUnits) + " UTF-16 code units";
                            return false;
                        }
                    }
                    member = std::move(*v.text);
                }
                return true;
            },
            currentMember());
        if (!ok) return fail(fieldPath(), problem);
        if (v.kind == Scalar::Kind::null) m_seen &= ~(uint64_t{1} << m_field);
        else m_seen |= uint64_t{1} << m_field;
        return true;
    }

    Sink& m_sink;
    std::size_t m_indexBase;
    std::size_t m_count = 0;     // records handed to the sink
    R m_current;
    State m_state = State::top;
    int m_field = -1;            // index into the schema of the key being read; -1 for an unknown key
    uint64_t m_seen = 0;         // bit per schema field present in the current record
    uint64_t m_keysGiven = 0;    // bit per schema field whose key the current record has named
    std::vector<std::string> m_unknownKeys;   // the other keys it named (its capacity is kept)
    int m_skipDepth = 0;         // > 0 while inside the object or array of an unknown key
    std::size_t m_stringIndex = 0;
};

// Each record of type R is handed over as `Convert{}(R&&)`: the record itself, or the part of it a
// reader keeps.
template <class R> struct Keep {
    R operator()(R&& record) const { return std::move(record); }
};
struct MovePoint {
    EventStreamMovePoint operator()(StrandMouseMoveEvent&& move) const { return {move.processTimeMs, move.x, move.y}; }
};

[[noreturn]] void tooManyRecords(std::size_t maxRecords) {
    throw EventStreamFormatError("[" + std::to_string(maxRecords) + "]: more records than the take can hold (at most " +
                                 std::to_string(maxRecords) + ")");
}

template <class R, class Convert = Keep<R>> auto parseSequentially(std::string_view text, std::size_t maxRecords) {
    std::vector<std::invoke_result_t<Convert, R&&>> records;
    auto append = [&](std::size_t, R&& record) {
        if (records.size() >= maxRecords) tooManyRecords(maxRecords);
        records.push_back(Convert{}(std::move(record)));
    };
    StreamHandler<R, decltype(append)> handler(append, 0);
    bool ok = false;
    try {
        ok = json::parseEvents(text, handler);
    } catch (const JsonError& error) {
        throw EventStreamFormatError(error.what());
    }
    if (!ok || !handler.finished())
        throw EventStreamFormatError(handler.error.empty() ? std::string("not valid JSON") : handler.error);
    return records;
}

// Where a long top-level array can be cut into parts that parse on their own: each part runs from
// a byte that can become "[" to one that can become "]" (the comma and a white-space byte between two
// elements), so every part is itself an array.
struct ArrayParts {
    struct Part {
        std::size_t open;         // byte that starts the part ("[" or made one)
        std::size_t close;        // byte that ends it ("]" or made one)
    };
    std::vector<Part> parts;
};

bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// What the scan below stops at: everything else (numbers, literals, white space, colons) is skipped
// in a tight loop.
enum ScanByte : uint8_t { skip = 0, quote, open, close, comma, backslash };
constexpr std::array<uint8_t, 256> kScanBytes = [] {
    std::array<uint8_t, 256> table{};
    table['"'] = quote;
    table['{'] = table['['] = open;
    table['}'] = table[']'] = close;
    table[','] = comma;
    table['\\'] = backslash;
    return table;
}();

// One pass over the bytes that follows strings and nesting only. Anything unusual (not an array,
// unbalanced brackets, text after the array) gives nothing: the sequential parse then reports it.
std::optional<ArrayParts> findArrayParts(std::string_view text, std::size_t partBytes) {
    const std::size_t n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < n && isJsonSpace(text[i])) ++i;
    if (i == n || text[i] != '[') return std::nullopt;
    ArrayParts layout;
    layout.parts.push_back({i, 0});
    std::size_t depth = 1;
    std::size_t elements = 0;
    std::size_t lastComma = 0;
    ++i;
    // Counts the element that starts at the next byte that is not white space, and cuts a new part
    // before it when the current one is long enough and a white-space byte after the comma can take "[".
    auto elementAhead = [&] {
        while (i < n && isJsonSpace(text[i])) ++i;
        if (i == n || text[i] == ']') return;
        if (elements > 0 && i - layout.parts.back().open >= partBytes && i - lastComma >= 2) {
            layout.parts.back().close = lastComma;
            layout.parts.push_back({i - 1, 0});
        }
        ++elements;
    };
    elementAhead();
    while (i < n) {
        while (i < n && kScanBytes[bytes[i]] == skip) ++i;
        if (i == n) break;
        switch (kScanBytes[bytes[i]]) {
        case quote:   // to the closing quote, over escapes
            for (++i; i < n && bytes[i] != '"'; ++i)
                if (bytes[i] == '\\') ++i;
            break;
        case open: ++depth; break;
        case close:
            if (--depth == 0) {
                for (std::size_t k = i + 1; k < n; ++k)
                    if (!isJsonSpace(text[k])) return std::nullopt;
                layout.parts.back().close = i;
                return layout;
            }
            break;
        case comma:
            if (depth == 1) {
                lastComma = i++;
                elementAhead();
                continue;
            }
            break;
        default: return std::nullopt;   // a backslash outside a string
        }
        ++i;
    }
    return std::nullopt;
}


// The quick way to cut a stream as this program writes it: top-level elements begin on a line of
// their own as "  {" after "},". A raw newline never stands inside a JSON string, so each cut is
// between two elements unless a hand-made file nests objects with that same indentation; such a cut
// leaves unbalanced brackets in both parts, their parse fails, and the caller falls back to one
// sequential pass. Nothing when the text is not laid out this way.
std::optional<ArrayParts> findArrayPartsByLines(std::string_view text, std::size_t partCount) {
    static constexpr std::string_view kBetween = "},\n  {";
    std::size_t start = 0;
    while (start < text.size() && isJsonSpace(text[start])) ++start;
    if (start == text.size() || text[start] != '[') return std::nullopt;
    std::size_t end = text.size();
    while (end > start && isJsonSpace(text[end - 1])) --end;
    if (end == start || text[end - 1] != ']') return std::nullopt;
    ArrayParts layout;
    layout.parts.push_back({start, 0});
    for (std::size_t k = 1; k < partCount; ++k) {
        const std::size_t target = std::max(layout.parts.back().open + 1, text.size() / partCount * k);
        const std::size_t at = text.find(kBetween, target);
        if (at == std::string_view::npos || at + kBetween.size() >= end) break;
        layout.parts.back().close = at + 1;             // the comma becomes "]"
        layout.parts.push_back({at + 2, 0});             // the newline becomes "["
    }
    layout.parts.back().close = end - 1;
    return layout;
}

constexpr std::size_t kParallelBytes = std::size_t{8} << 20;   // smaller files parse on one thread

// Parses each part of a layout on a thread of its own, then joins the parts in order. Nothing when any part fails; the text is then as it was.
template <class R, class Convert> std::optional<std::vector<std::invoke_result_t<Convert, R&&>>>
parseParts(std::string& text, const ArrayParts& layout, std::size_t maxRecords) {
    using Out = std::invoke_result_t<Convert, R&&>;
    std::vector<std::vector<Out>> pieces(layout.parts.size());
    std::vector<std::pair<std::size_t, char>> changed;   // bytes made brackets, to put back
    for (const auto& part : layout.parts) {
        changed.emplace_back(part.open, text[part.open]);
        changed.emplace_back(part.close, text[part.close]);
    }
    for (const auto& part : layout.parts) {
        text[part.open] = '[';
        text[part.close] = ']';
    }
    std::vector<char> failed(layout.parts.size(), 0);
    std::atomic<std::size_t> parsed{0};   // over every part: a part past the limit fails, and the
                                          // sequential pass then names the first record beyond it
    {
        std::vector<std::jthread> workers;
        workers.reserve(layout.parts.size());
        for (std::size_t k = 0; k < layout.parts.size(); ++k) {
            workers.emplace_back([&, k] {
                try {
                    const auto& part = layout.parts[k];
                    std::vector<Out>& piece = pieces[k];
                    piece.reserve(std::min<std::size_t>((part.close - part.open) / 100 + 16, maxRecords));
                    auto place = [&](std::size_t, R&& record) {
                        if (parsed.fetch_add(1, std::memory_order_relaxed) >= maxRecords) tooManyRecords(maxRecords);
                        piece.push_back(Convert{}(std::move(record)));
                    };
                    StreamHandler<R, decltype(place)> handler(place, 0);
                    const char* begin = text.data() + part.open;
                    const char* end = text.data() + part.close + 1;
                    const bool ok = json::parseEvents(std::string_view(begin, end), handler);
                    failed[k] = !ok || !handler.finished() || handler.count() != piece.size();
                } catch (...) {
                    failed[k] = 1;
                }
            });
        }
    }
    for (const auto& [at, original] : changed) text[at] = original;
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return std::nullopt;
    std::size_t total = 0;
    for (const auto& piece : pieces) total += piece.size();
    std::vector<Out> records;
    records.reserve(total);
    adviseHugePages(records.data(), total * sizeof(Out));
    for (auto& piece : pieces) {
        std::move(piece.begin(), piece.end(), std::back_inserter(records));
        std::vector<Out>().swap(piece);
    }
    return records;
}

// Large streams (the pointer moves of a long take) are cut into parts parsed on several threads;
// the result, and any error, is the same as one sequential pass. Each part keeps only the records
// it has read, so memory follows what the text really holds, not how many commas it has.
template <class R, class Convert = Keep<R>> auto parseStream(std::string text, std::size_t maxRecords) {
    const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    if (text.size() < kParallelBytes || threads < 2) return parseSequentially<R, Convert>(text, maxRecords);
    std::optional<ArrayParts> layout = findArrayPartsByLines(text, threads);
    if (!layout || layout->parts.size() < 2) layout = findArrayParts(text, text.size() / threads + 1);
    if (layout && layout->parts.size() >= 2)
        if (auto records = parseParts<R, Convert>(text, *layout, maxRecords)) return std::move(*records);
    // Report exactly what one pass over the original text reports.
    return parseSequentially<R, Convert>(text, maxRecords);
}

template <class R> std::string streamText(const std::vector<R>& events) {
    EventStreamTextBuilder builder(events.size());
    for (const R& event : events) builder.append(event);
    return std::move(builder).finish();
}

static_assert(sortedKeys(kMoveFields) && sortedKeys(kClickFields) && sortedKeys(kKeyFields) &&
              sortedKeys(kUIStateFields));

}  // namespace

// ---- public ------------------------------------------------------------------------------------

EventStreamTextBuilder::EventStreamTextBuilder(std::size_t expectedElements) {
    // About 150 bytes per move, more for the other records: a first guess that saves most regrowth.
    m_text.reserve(16 + expectedElements * 160);
    adviseHugePages(m_text.data(), m_text.capacity());
    m_text.push_back('[');
}

void EventStreamTextBuilder::append(const StrandMouseMoveEvent& event) {
    m_text.append(m_count++ == 0 ? "\n" : ",\n");
    appendRecord(m_text, event);
}
void EventStreamTextBuilder::append(const StrandMouseClickEvent& event) {
    m_text.append(m_count++ == 0 ? "\n" : ",\n");
    appendRecord(m_text, event);
}
void EventStreamTextBuilder::append(const StrandKeystrokeEvent& event) {
    m_text.append(m_count++ == 0 ? "\n" : ",\n");
    appendRecord(m_text, event);
}
void EventStreamTextBuilder::append(const StrandUIStateEvent& event) {
    m_text.append(m_count++ == 0 ? "\n" : ",\n");
    appendRecord(m_text, event);
}

std::string EventStreamTextBuilder::finish() && {
    m_text.append(m_count == 0 ? "]\n" : "\n]\n");
    return std::move(m_text);
}

std::string eventStreamText(const StrandRecordingMetadata& metadata) {
    Json json{
        {"formatVersion", metadata.formatVersion},
        {"recorderName", metadata.recorderName},
        {"recorderVersion", metadata.recorderVersion},
        {"createdAt", metadata.createdAt},
        {"processTimeStartMs", metadata.processTimeStartMs},
        {"processTimeEndMs", metadata.processTimeEndMs},
        {"unixTimeStartMs", metadata.unixTimeStartMs},
        {"display",
         {{"widthPx", metadata.display.widthPx},
          {"heightPx", metadata.display.heightPx},
          {"scaleFactor", metadata.display.scaleFactor}}},
    };
    if (!metadata.pointerPathRecorded) json["pointerPathRecorded"] = false;
    try {
        return json::dumpPretty(json);
    } catch (const JsonError& e) {
        throw EventStreamFormatError(std::string("Cannot write the recording metadata: ") + e.what());
    }
}

std::string eventStreamText(const std::vector<StrandMouseMoveEvent>& events) { return streamText(events); }
std::string eventStreamText(const std::vector<StrandMouseClickEvent>& events) { return streamText(events); }
std::string eventStreamText(const std::vector<StrandKeystrokeEvent>& events) { return streamText(events); }
std::string eventStreamText(const std::vector<StrandUIStateEvent>& events) { return streamText(events); }

StrandRecordingMetadata parseRecordingMetadata(std::string_view text) {
    try {
        const Json document = JsonReader::parseText(text);
        const JsonReader in(document);
        if (!in.isObject()) in.fail("expected an object");
        StrandRecordingMetadata out;
        out.formatVersion = in.integer<int64_t>("formatVersion");
        out.recorderName = in.string("recorderName");
        out.recorderVersion = in.string("recorderVersion");
        out.createdAt = in.string("createdAt");
        out.processTimeStartMs = in.integer<int64_t>("processTimeStartMs");
        out.processTimeEndMs = in.integer<int64_t>("processTimeEndMs");
        out.unixTimeStartMs = in.integer<int64_t>("unixTimeStartMs");
        const JsonReader display = in["display"];
        out.display.widthPx = display.integer<int64_t>("widthPx");
        out.display.heightPx = display.integer<int64_t>("heightPx");
        out.display.scaleFactor = display.number("scaleFactor");
        out.pointerPathRecorded = in.optionalBoolean("pointerPathRecorded").value_or(true);
        return out;
    } catch (const JsonError& e) {
        throw EventStreamFormatError(e.what());
    }
}

std::vector<StrandMouseMoveEvent> parseMouseMoveStream(std::string text, std::size_t maxRecords) {
    return parseStream<Move>(std::move(text), maxRecords);
}
std::vector<StrandMouseClickEvent> parseMouseClickStream(std::string text, std::size_t maxRecords) {
    return parseStream<Click>(std::move(text), maxRecords);
}
std::vector<StrandKeystrokeEvent> parseKeystrokeStream(std::string text, std::size_t maxRecords) {
    return parseStream<Key>(std::move(text), maxRecords);
}
std::vector<StrandUIStateEvent> parseUIStateStream(std::string text, std::size_t maxRecords) {
    return parseStream<UIState>(std::move(text), maxRecords);
}
std::vector<EventStreamMovePoint> parseMouseMovePoints(std::string text, std::size_t maxRecords) {
    return parseStream<Move, MovePoint>(std::move(text), maxRecords);
}

static_assert(std::size(kMoveFields) == 8 && std::size(kClickFields) == 17 && std::size(kKeyFields) == 7 &&
              std::size(kUIStateFields) == 17);

}  // namespace vorlane
