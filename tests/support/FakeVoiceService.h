#pragma once

// A stand-in for the remote voice service in tests: an HTTP server on 127.0.0.1 (the port chosen
// when it binds) in the test's own process, answering with scripted replies and keeping a log of
// every request it received. A reply can be delayed or never come (a hung service). The only file
// that includes cpp-httplib is its implementation.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::testsupport {

struct FakeRequest {
    std::string method;
    std::string path;                                          // "/api/voice/voices"
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    std::string body;                                          // empty when bodies are not kept
    std::size_t bodySize = 0;

    // The first header of that name (any case); none when absent.
    std::optional<std::string> header(std::string_view name) const;
    // True when `text` appears anywhere in the request: its path, a header name or value, the body.
    bool mentions(std::string_view text) const;
};

struct FakeReply {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;   // extra ones, e.g. Location
    std::chrono::milliseconds delay{0};                          // before answering
    bool hang = false;                                           // no answer until the fake goes
    bool chunked = false;                                        // sent in chunks, without a length
};

class FakeVoiceService {
public:
    // Asked first for every request; nullopt falls back to the scripted replies. Runs on the
    // server's threads.
    using Handler = std::function<std::optional<FakeReply>(const FakeRequest&)>;

    FakeVoiceService();
    ~FakeVoiceService();
    FakeVoiceService(const FakeVoiceService&) = delete;
    FakeVoiceService& operator=(const FakeVoiceService&) = delete;

    int port() const { return m_port; }
    std::string baseURL() const;   // "http://127.0.0.1:<port>/"

    // Every later "<method> <path>" request gets `reply` (replacing one given before). Requests
    // without a reply get 404 {"error": "No such path."}.
    void setReply(const std::string& method, const std::string& path, FakeReply reply);
    // The next `method path` request gets `reply`, before any reply set with setReply; queued in order.
    void queueReply(const std::string& method, const std::string& path, FakeReply reply);
    void setHandler(Handler handler);
    // Off: bodies are counted and dropped as they arrive (uploads of any size, little memory).
    void setKeepsBodies(bool keep);

    std::vector<FakeRequest> requests() const;
    // Requests to `path` so far.
    std::vector<FakeRequest> requests(const std::string& path) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_port = 0;
};

// One part of a "multipart/form-data" body.
struct MultipartPart {
    std::string name;
    std::optional<std::string> filename;
    std::optional<std::string> contentType;
    std::string data;
};

// The parts of `body` for the boundary that `contentType` names; an empty list when the body is
// not well formed: every part must start with "--boundary" CRLF, and the body must end with
// "--boundary--" CRLF.
std::vector<MultipartPart> parseMultipart(std::string_view contentType, std::string_view body);

}  // namespace vorlane::testsupport
