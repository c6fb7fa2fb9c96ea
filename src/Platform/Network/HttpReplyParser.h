#pragma once

// Reads an HTTP/1.x reply from the bytes of a connection as they arrive: the status line, the
// header lines and the body (by its length, in chunks, or to the end of the connection). Replies
// with a 1xx status are skipped. Bounded: the head may take kMaxHeadBytes, the body the caller's
// cap; anything past either, a malformed line, a conflicting length, or a transfer or content
// encoding other than identity (and chunked) ends the reading as a failure. Never throws. Any
// thread; one reply per parser.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane {

class HttpReplyParser {
public:
    enum class State { reading, done, failed };
    enum class Failure { none, malformed, tooLarge, encoded };

    static constexpr std::size_t kMaxHeadBytes = 64 * 1024;   // status and header lines, trailers included
    static constexpr std::size_t kMaxHeaderLines = 200;

    explicit HttpReplyParser(int64_t maxBodyBytes) : m_maxBody(maxBodyBytes) {}

    // Takes the next bytes of the connection; bytes after a complete reply are ignored.
    void feed(std::string_view bytes);
    // The connection ended: completes a body that runs to the end, fails anything else unfinished.
    void finish();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    const std::string& failureText() const { return m_failureText; }
    bool hasStatus() const { return m_status != 0; }   // a status line (not 1xx) was read

    int status() const { return m_status; }
    // Header names as sent, values trimmed.
    const std::vector<std::pair<std::string, std::string>>& headers() const { return m_headers; }
    QByteArray& body() { return m_body; }

private:
    enum class Part { statusLine, headers, lengthBody, bodyToEnd, chunkSize, chunkData, chunkEnd, trailers };

    void fail(Failure failure, std::string text);
    // The next line (without its CR LF or LF) from the pending bytes, or false when it has not all
    // arrived; fails when it would pass `longest`.
    bool takeLine(std::string_view& line, std::size_t longest);
    void readStatusLine(std::string_view line);
    void readHeaderLine(std::string_view line);
    void endOfHead();
    void takeBody(std::size_t count);

    int64_t m_maxBody;
    State m_state = State::reading;
    Failure m_failure = Failure::none;
    std::string m_failureText;
    Part m_part = Part::statusLine;

    std::string m_pending;
    std::size_t m_at = 0;   // read up to here in m_pending
    std::size_t m_headBytes = 0;
    std::size_t m_headerLines = 0;

    int m_status = 0;
    int m_lineStatus = 0;   // of the status line being read, 1xx included
    std::vector<std::pair<std::string, std::string>> m_headers;
    QByteArray m_body;
    int64_t m_left = 0;     // bytes of the body or the chunk still to come
};

}  // namespace vorlane
