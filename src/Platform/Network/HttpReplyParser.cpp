#include "Platform/Network/HttpReplyParser.h"

#include <algorithm>
#include <limits>

namespace vorlane {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isTokenCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A decimal or hexadecimal count of at most 15 digits (no sign, no spaces); -1 otherwise.
int64_t parseCount(std::string_view text, int base) {
    if (text.empty() || text.size() > 15) return -1;
    int64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        value = value * base + digit;
    }
    return value;
}

}  // namespace

void HttpReplyParser::fail(Failure failure, std::string text) {
    if (m_state != State::reading) return;
    m_state = State::failed;
    m_failure = failure;
    m_failureText = std::move(text);
}

bool HttpReplyParser::takeLine(std::string_view& line, std::size_t longest) {
    const std::size_t end = m_pending.find('\n', m_at);
    const std::size_t length = (end == std::string::npos ? m_pending.size() : end) - m_at;
    if (length > longest) {
        fail(Failure::malformed, "a line of the reply's head is too long");
        return false;
    }
    if (end == std::string::npos) return false;
    line = std::string_view(m_pending).substr(m_at, length);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    m_at = end + 1;
    return true;
}

void HttpReplyParser::feed(std::string_view bytes) {
    if (m_state != State::reading) return;
    m_pending.append(bytes);
    while (m_state == State::reading) {
        const std::size_t before = m_at;
        std::string_view line;
        const std::size_t headRoom = kMaxHeadBytes - std::min(m_headBytes, kMaxHeadBytes);
        switch (m_part) {
        case Part::statusLine:
        case Part::headers:
        case Part::trailers:
            if (!takeLine(line, headRoom)) break;
            m_headBytes += m_at - before;
            if (m_part == Part::statusLine) {
                readStatusLine(line);
            } else if (line.empty()) {
                if (m_part == Part::trailers) m_state = State::done;
                else endOfHead();
            } else if (m_part == Part::headers) {
                readHeaderLine(line);
            } else if (++m_headerLines > kMaxHeaderLines) {
                fail(Failure::malformed, "the reply has too many trailer lines");
            }
            continue;
        case Part::lengthBody:
        case Part::chunkData:
            takeBody(static_cast<std::size_t>(std::min<int64_t>(m_left, static_cast<int64_t>(m_pending.size() - m_at))));
            if (m_left == 0) {
                if (m_part == Part::lengthBody) m_state = State::done;
                else m_part = Part::chunkEnd;
                continue;
            }
            break;
        case Part::bodyToEnd:
            m_left = std::numeric_limits<int64_t>::max();
            takeBody(m_pending.size() - m_at);
            break;
        case Part::chunkSize: {
            if (!takeLine(line, 1024)) break;
            const std::string_view digits = trimmed(line.substr(0, line.find(';')));
            const int64_t size = parseCount(digits, 16);
            if (size < 0) {
                fail(Failure::malformed, "a chunk of the reply has no valid size");
            } else if (size > m_maxBody - m_body.size()) {
                fail(Failure::tooLarge, "the reply's body is larger than allowed");
            } else if (size == 0) {
                m_part = Part::trailers;
            } else {
                m_left = size;
                m_part = Part::chunkData;
            }
            continue;
        }
        case Part::chunkEnd:
            if (!takeLine(line, 2)) break;
            if (!line.empty()) fail(Failure::malformed, "a chunk of the reply does not end where its size says");
            m_part = Part::chunkSize;
            continue;
        }
        break;   // waiting for more bytes
    }
    // Keep what is not read yet; a body is taken as it comes, so this stays small.
    m_pending.erase(0, m_at);
    m_at = 0;
}

void HttpReplyParser::takeBody(std::size_t count) {
    if (count == 0) return;
    if (static_cast<int64_t>(m_body.size()) + static_cast<int64_t>(count) > m_maxBody) {
        fail(Failure::tooLarge, "the reply's body is larger than allowed");
        return;
    }
    m_body.append(m_pending.data() + m_at, static_cast<qsizetype>(count));
    m_at += count;
    if (m_left != std::numeric_limits<int64_t>::max()) m_left -= static_cast<int64_t>(count);
}

void HttpReplyParser::readStatusLine(std::string_view line) {
    // "HTTP/1.1 200 OK"; the reason may be empty or missing.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[7] < '0' || line[7] > '9' || line[8] != ' ' ||
        (line.size() > 12 && line[12] != ' ')) {
        fail(Failure::malformed, "the reply is not an HTTP reply");
        return;
    }
    const int64_t status = parseCount(line.substr(9, 3), 10);
    if (status < 100 || status > 999) {
        fail(Failure::malformed, "the reply's status is not a number");
        return;
    }
    m_lineStatus = static_cast<int>(status);
    m_headers.clear();
    m_part = Part::headers;
}

void HttpReplyParser::readHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), isTokenCharacter)) {
        fail(Failure::malformed, "a header line of the reply is malformed");
        return;
    }
    if (++m_headerLines > kMaxHeaderLines) {
        fail(Failure::malformed, "the reply has too many header lines");
        return;
    }
    m_headers.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
}

void HttpReplyParser::endOfHead() {
    if (m_lineStatus < 200) {
        // "100 Continue" and the like come before the reply itself.
        m_part = Part::statusLine;
        return;
    }
    m_status = m_lineStatus;
    int64_t length = -1;
    bool chunked = false;
    for (const auto& [name, value] : m_headers) {
        const std::string key = lower(name);
        if (key == "content-length") {
            const int64_t declared = parseCount(value, 10);
            if (declared < 0 || (length >= 0 && declared != length)) {
                fail(Failure::malformed, "the reply's length is not valid");
                return;
            }
            length = declared;
        } else if (key == "transfer-encoding") {
            const std::string coding = lower(value);
            if (coding == "chunked") chunked = true;
            else if (coding != "identity") fail(Failure::encoded, "the reply came in a transfer encoding not asked for");
        } else if (key == "content-encoding") {
            const std::string coding = lower(value);
            if (!coding.empty() && coding != "identity") fail(Failure::encoded, "the reply came compressed, which was not asked for");
        }
    }
    if (m_state != State::reading) return;
    // Room for the whole body at once: growing it step by step would hold old and new copies.
    if (m_status != 204 && m_status != 304 && length <= m_maxBody)
        m_body.reserve(static_cast<qsizetype>(length >= 0 ? length : m_maxBody));
    if (m_status == 204 || m_status == 304) {
        m_state = State::done;
    } else if (chunked) {
        m_part = Part::chunkSize;
    } else if (length >= 0) {
        if (length > m_maxBody) {
            fail(Failure::tooLarge, "the reply's body is larger than allowed");
            return;
        }
        m_left = length;
        m_part = Part::lengthBody;
        if (length == 0) m_state = State::done;
    } else {
        m_part = Part::bodyToEnd;
    }
}

void HttpReplyParser::finish() {
    if (m_state != State::reading) return;
    if (m_part == Part::bodyToEnd) {
        m_state = State::done;
        return;
    }
    fail(Failure::malformed, hasStatus() ? "the connection closed before the whole reply arrived"
                                         : "the connection closed before a reply");
}

}  // namespace vorlane
