#pragma once

// The JSON kit's text writer. It writes as it is called, so a large list (a camera path of an hour)
// goes to text without a document being built for it; a document goes through the same calls, so
// the two give the same bytes: dumpCompact and dumpPretty are this writer run over a document.
//
// Objects are written in the order the caller gives their keys; a caller that writes an object by
// hand gives them sorted, as every document dump has them. A number that is not finite is written
// as null and remembered (sawNonFinite): the caller refuses the text.

#include "Core/Json.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::json {

// Writes a finite number as every JSON text of the program has it: the shortest form that reads
// back the same, with ".0" after a whole number. At most 32 characters; returns their end.
char* formatNumber(char* out, double finite);

class TextWriter {
public:
    // Writes in place of a document's node: the value the node stands for.
    using Splice = std::function<void(TextWriter&)>;
    using Splices = std::vector<std::pair<const Json*, Splice>>;

    explicit TextWriter(bool pretty = false);

    // A whole document. With splices, an empty array node listed there is written by its splice
    // instead (the node's address is what is compared; other nodes are never looked up).
    void value(const Json& document);
    void value(const Json& document, const Splices& splices);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);   // the next value is this member's

    void number(double value);
    void integer(int64_t value);
    void unsignedInteger(uint64_t value);
    void string(std::string_view text);   // malformed UTF-8 bytes become U+FFFD
    void boolean(bool value);
    void null();

    // A value the caller has already written as compact JSON text (a compact writer only): for
    // records written by the hundred thousand, whose fixed parts are one literal.
    void rawValue(std::string_view compactJson);

    bool isPretty() const { return m_pretty; }
    bool sawNonFinite() const { return m_nonFinite; }
    std::string& text() { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    void node(const Json& value, const Splices* splices);
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void quoted(std::string_view text);
    void newline(std::size_t depth);

    std::string m_out;
    bool m_pretty;
    bool m_nonFinite = false;
    bool m_afterKey = false;
    std::string m_hasMembers;   // one flag per open container: 1 once it has a member
};

}  // namespace vorlane::json
