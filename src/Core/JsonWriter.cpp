#include "Core/JsonWriter.h"

#include "Core/Utf8.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vorlane::json {

TextWriter::TextWriter(bool pretty) : m_pretty(pretty) {}

void TextWriter::newline(std::size_t depth) {
    if (!m_pretty) return;
    m_out.push_back('\n');
    m_out.append(depth * 2, ' ');
}

void TextWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasMembers.empty()) return;
    if (m_hasMembers.back()) m_out.push_back(',');
    m_hasMembers.back() = 1;
    newline(m_hasMembers.size());
}

void TextWriter::open(char bracket) {
    beforeValue();
    m_out.push_back(bracket);
    m_hasMembers.push_back(0);
}

void TextWriter::close(char bracket) {
    const bool hadMembers = m_hasMembers.back() != 0;
    m_hasMembers.pop_back();
    if (hadMembers) newline(m_hasMembers.size());
    m_out.push_back(bracket);
}

void TextWriter::beginObject() { open('{'); }
void TextWriter::endObject() { close('}'); }
void TextWriter::beginArray() { open('['); }
void TextWriter::endArray() { close(']'); }

void TextWriter::key(std::string_view name) {
    beforeValue();
    quoted(name);
    m_out += m_pretty ? ": " : ":";
    m_afterKey = true;
}

void TextWriter::integer(int64_t value) {
    beforeValue();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_out.append(buffer, end);
}

void TextWriter::unsignedInteger(uint64_t value) {
    beforeValue();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_out.append(buffer, end);
}

char* formatNumber(char* out, double finite) {
    char* const end = std::to_chars(out, out + 32, finite).ptr;
    for (const char* c = out; c != end; ++c)   // a few characters: no library call
        if (*c == '.' || *c == 'e') return end;
    end[0] = '.';
    end[1] = '0';
    return end + 2;
}

void TextWriter::number(double value) {
    beforeValue();
    if (!std::isfinite(value)) {
        m_nonFinite = true;
        m_out += "null";
        return;
    }
    char buffer[40];
    m_out.append(buffer, formatNumber(buffer, value));
}

void TextWriter::rawValue(std::string_view compactJson) {
    beforeValue();
    m_out.append(compactJson);
}

void TextWriter::boolean(bool value) {
    beforeValue();
    m_out += value ? "true" : "false";
}

void TextWriter::null() {
    beforeValue();
    m_out += "null";
}

void TextWriter::string(std::string_view text) {
    beforeValue();
    quoted(text);
}

void TextWriter::quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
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
            if (const std::size_t length = utf8::sequenceLength(text.substr(i))) {
                i += length;
                continue;
            }
        }
        m_out.append(text.substr(run, i - run));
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
    m_out.append(text.substr(run, n - run));
    m_out.push_back('"');
}

void TextWriter::value(const Json& document) { node(document, nullptr); }

void TextWriter::value(const Json& document, const Splices& splices) {
    node(document, splices.empty() ? nullptr : &splices);
}

void TextWriter::node(const Json& v, const Splices* splices) {
    switch (v.type()) {
    case Json::value_t::object:
        beginObject();
        for (const auto& [name, member] : *v.get_ptr<const Json::object_t*>()) {
            key(name);
            node(member, splices);
        }
        endObject();
        break;
    case Json::value_t::array: {
        const auto& elements = *v.get_ptr<const Json::array_t*>();
        if (elements.empty() && splices) {
            for (const auto& [at, splice] : *splices) {
                if (at != &v) continue;
                splice(*this);
                return;
            }
        }
        beginArray();
        for (const auto& element : elements) node(element, splices);
        endArray();
        break;
    }
    case Json::value_t::string: string(*v.get_ptr<const Json::string_t*>()); break;
    case Json::value_t::boolean: boolean(v.get<bool>()); break;
    case Json::value_t::number_integer: integer(v.get<int64_t>()); break;
    case Json::value_t::number_unsigned: unsignedInteger(v.get<uint64_t>()); break;
    case Json::value_t::number_float: number(v.get<double>()); break;
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary: null(); break;
    }
}

namespace {

std::string write(const Json& value, bool pretty) {
    // Documents are written again and again at about the same size (autosave): start from the
    // largest size seen so far, so the text is not copied at every doubling.
    static std::atomic<std::size_t> sizeHint{1 << 12};
    TextWriter writer(pretty);
    std::string& out = writer.text();
    out.reserve(sizeHint.load(std::memory_order_relaxed));
    writer.value(value);
    if (writer.sawNonFinite()) requireFinite(value);   // throws, naming the path
    if (pretty) out.push_back('\n');
    std::size_t hint = sizeHint.load(std::memory_order_relaxed);
    while (out.size() + out.size() / 8 > hint &&
           !sizeHint.compare_exchange_weak(hint, out.size() + out.size() / 8, std::memory_order_relaxed)) {
    }
    return writer.take();
}

}  // namespace

std::string dumpPretty(const Json& value) { return write(value, true); }
std::string dumpCompact(const Json& value) { return write(value, false); }

}  // namespace vorlane::json
