#pragma once

// A web service that misbehaves, for tests of the program's HTTP client: a plain-socket server on
// 127.0.0.1 (the port chosen when it binds) in the test's own process, one thread per connection.
// Unlike the well-behaved fake (cpp-httplib), it can send what no library would: header lines that
// never end, a body without end, a byte at a time, a reset before any reply. Every request head it
// reads is counted, so a test sees a request that was sent twice.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::testsupport {

enum class Misbehaviour {
    answer,            // 200, {"ok":true}, with its length
    endlessBody,       // 200 with no length, bytes until the peer goes (Connection: close)
    endlessChunks,     // 200 chunked, chunks until the peer goes
    trickleBody,       // 200 with a length of 1 MB, one byte every 50 ms
    endlessHeaders,    // a status line, then header lines as fast as they go, never an empty line
    trickleHeaders,    // a status line, then one header byte every 50 ms
    resetBeforeReply,  // the request is read whole, then the connection is reset
    gzipBody,          // 200 with Content-Encoding: gzip
    silence,           // the request is read, nothing is ever sent
};

class HostileHttpServer {
public:
    HostileHttpServer();
    ~HostileHttpServer();   // closes every connection and joins their threads
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // Requests to `path` ("/bad") get `behaviour`; other paths get Misbehaviour::answer.
    void setBehaviour(const std::string& path, Misbehaviour behaviour);

    std::string baseURL() const;   // "http://127.0.0.1:<port>/"
    // Request heads read so far for `path` (a resent request counts twice).
    int requestCount(const std::string& path) const;
    // Bytes the server managed to send on all connections for `path`.
    uint64_t bytesSent(const std::string& path) const;

private:
    void acceptLoop();
    void serve(int fd);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::map<std::string, Misbehaviour> m_behaviours;
    std::map<std::string, int> m_requests;
    std::map<std::string, uint64_t> m_sent;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}  // namespace vorlane::testsupport
