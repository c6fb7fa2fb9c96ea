#include "support/FakeVoiceService.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vorlane::testsupport {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr const char* kSetAside = "X-Fake-Content-Type";

std::string key(const std::string& method, const std::string& path) { return method + " " + path; }

}  // namespace

std::optional<std::string> FakeRequest::header(std::string_view name) const {
    for (const auto& [n, value] : headers)
        if (sameName(n, name)) return value;
    return std::nullopt;
}

bool FakeRequest::mentions(std::string_view text) const {
    if (path.find(text) != std::string::npos || body.find(text) != std::string::npos) return true;
    for (const auto& [name, value] : headers)
        if (name.find(text) != std::string::npos || value.find(text) != std::string::npos) return true;
    return false;
}

struct FakeVoiceService::State {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool keepBodies = true;
    std::map<std::string, FakeReply> replies;
    std::map<std::string, std::deque<FakeReply>> queued;
    Handler handler;
    std::vector<FakeRequest> log;

    FakeReply answer(const FakeRequest& request) {
        Handler custom;
        {
            std::lock_guard lock(mutex);
            custom = handler;
        }
        if (custom) {
            if (auto reply = custom(request)) return *reply;
        }
        std::lock_guard lock(mutex);
        if (auto queue = queued.find(key(request.method, request.path)); queue != queued.end() && !queue->second.empty()) {
            FakeReply reply = std::move(queue->second.front());
            queue->second.pop_front();
            return reply;
        }
        if (auto found = replies.find(key(request.method, request.path)); found != replies.end()) return found->second;
        return FakeReply{.status = 404, .body = R"({"error":"No such path."})"};
    }

    void serve(const httplib::Request& in, httplib::Response& out, std::string body, std::size_t bodySize) {
        FakeRequest request;
        request.method = in.method;
        request.path = in.path;
        for (const auto& [name, value] : in.headers)
            request.headers.emplace_back(sameName(name, kSetAside) ? std::string("Content-Type") : name, value);
        request.body = std::move(body);
        request.bodySize = bodySize;
        {
            std::lock_guard lock(mutex);
            log.push_back(request);
        }
        FakeReply reply = answer(request);
        {
            std::unique_lock lock(mutex);
            if (reply.hang) {
                wake.wait(lock, [&] { return stopping; });
            } else if (reply.delay.count() > 0) {
                wake.wait_for(lock, reply.delay, [&] { return stopping; });
            }
            if (stopping && (reply.hang || reply.delay.count() > 0)) {
                out.status = 503;
                return;
            }
        }
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        if (!reply.chunked) return out.set_content(reply.body, reply.contentType);
        auto chunks = std::make_shared<std::string>(std::move(reply.body));
        out.set_chunked_content_provider(reply.contentType, [chunks](std::size_t offset, httplib::DataSink& sink) {
            if (offset < chunks->size()) {
                sink.write(chunks->data() + offset, std::min<std::size_t>(1024, chunks->size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
    }
};

FakeVoiceService::FakeVoiceService() : m_state(std::make_shared<State>()) {
    State& state = *m_state;
    // One request per connection: a kept-alive connection would hold the server's stop for seconds.
    state.server.set_keep_alive_max_count(1);
    // cpp-httplib only hands a multipart body over parsed, while the tests check its bytes: the
    // request's content type is set aside under a private name before routing, so the body arrives
    // as it was sent, and put back in the log.
    state.server.set_pre_routing_handler([](const httplib::Request& in, httplib::Response&) {
        auto& request = const_cast<httplib::Request&>(in);
        if (auto type = request.headers.find("Content-Type"); type != request.headers.end()) {
            std::string value = type->second;
            request.headers.erase(type);
            request.headers.emplace(kSetAside, std::move(value));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    state.server.Get(".*", [&state](const httplib::Request& in, httplib::Response& out) {
        state.serve(in, out, {}, 0);
    });
    state.server.Post(".*", [&state](const httplib::Request& in, httplib::Response& out,
                                     const httplib::ContentReader& reader) {
        bool keep = false;
        {
            std::lock_guard lock(state.mutex);
            keep = state.keepBodies;
        }
        std::string body;
        std::size_t size = 0;
        reader([&](const char* data, std::size_t length) {
            size += length;
            if (keep) body.append(data, length);
            return true;
        });
        state.serve(in, out, std::move(body), size);
    });
    m_port = state.server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the fake voice service could not bind to 127.0.0.1");
    state.thread = std::thread([&state] { state.server.listen_after_bind(); });
    // The socket already listens (connections wait in its backlog); this only keeps a request from
    // racing the accept loop's start.
    for (int i = 0; i < 5000 && !state.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeVoiceService::~FakeVoiceService() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    m_state->server.stop();
    if (m_state->thread.joinable()) m_state->thread.join();
}

std::string FakeVoiceService::baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

void FakeVoiceService::setReply(const std::string& method, const std::string& path, FakeReply reply) {
    std::lock_guard lock(m_state->mutex);
    m_state->replies[key(method, path)] = std::move(reply);
}

void FakeVoiceService::queueReply(const std::string& method, const std::string& path, FakeReply reply) {
    std::lock_guard lock(m_state->mutex);
    m_state->queued[key(method, path)].push_back(std::move(reply));
}

void FakeVoiceService::setHandler(Handler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->handler = std::move(handler);
}

void FakeVoiceService::setKeepsBodies(bool keep) {
    std::lock_guard lock(m_state->mutex);
    m_state->keepBodies = keep;
}

std::vector<FakeRequest> FakeVoiceService::requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->log;
}

std::vector<FakeRequest> FakeVoiceService::requests(const std::string& path) const {
    std::vector<FakeRequest> matching;
    for (FakeRequest& request : requests())
        if (request.path == path) matching.push_back(std::move(request));
    return matching;
}

// ---- multipart ----------------------------------------------------------------------------------

namespace {

std::optional<std::string> parameter(std::string_view header, std::string_view name) {
    const std::string marker = std::string(name) + "=";
    std::size_t at = 0;
    while ((at = header.find(marker, at)) != std::string_view::npos) {
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') break;
        at += marker.size();
    }
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = header.substr(at + marker.size());
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        const std::size_t end = value.find('"');
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(value.substr(0, end));
    }
    return std::string(value.substr(0, value.find(';')));
}

}  // namespace

std::vector<MultipartPart> parseMultipart(std::string_view contentType, std::string_view body) {
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->empty()) return {};
    const std::string delimiter = "--" + *boundary;
    const std::string closing = delimiter + "--\r\n";
    if (body.size() < closing.size() || body.substr(body.size() - closing.size()) != closing) return {};
    std::vector<MultipartPart> parts;
    std::size_t at = 0;
    for (;;) {
        if (body.substr(at, delimiter.size()) != delimiter) return {};
        at += delimiter.size();
        if (body.substr(at, 4) == "--\r\n" && at + 4 == body.size()) return parts;
        if (body.substr(at, 2) != "\r\n") return {};
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos) return {};
        MultipartPart part;
        std::string_view headers = body.substr(at, headersEnd - at);
        while (!headers.empty()) {
            const std::size_t lineEnd = headers.find("\r\n");
            const std::string_view line = headers.substr(0, lineEnd);
            headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
            if (line.starts_with("Content-Disposition: form-data;")) {
                part.name = parameter(line, "name").value_or("");
                part.filename = parameter(line, "filename");
            } else if (line.starts_with("Content-Type: ")) {
                part.contentType = std::string(line.substr(14));
            } else {
                return {};
            }
        }
        at = headersEnd + 4;
        const std::size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string_view::npos) return {};
        part.data = std::string(body.substr(at, next - at));
        parts.push_back(std::move(part));
        at = next + 2;
    }
}

}  // namespace vorlane::testsupport
