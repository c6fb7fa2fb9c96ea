#include "support/HostileHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vorlane::testsupport {

namespace {

constexpr std::string_view kOkBody = R"({"ok":true})";
// kOkBody compressed with gzip.
constexpr char kGzipBody[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\xca\xcf\x56\xb2\x2a\x29\x2a\x4d\xad\x05"
                             "\x00\x90\x5f\xd4\xa7\x0b\x00\x00\x00";
constexpr std::chrono::milliseconds kTrickle{50};
constexpr std::size_t kLongestHead = 64 * 1024;

// What one request head says.
struct Head {
    std::string path;
    std::size_t contentLength = 0;
};

std::size_t headerNumber(std::string_view head, std::string_view name) {
    std::string lower(head);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find("\r\n" + std::string(name) + ":");
    if (at == std::string::npos) return 0;
    return std::strtoull(lower.c_str() + at + name.size() + 3, nullptr, 10);
}

}  // namespace

HostileHttpServer::HostileHttpServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the hostile server could not listen");
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

HostileHttpServer::~HostileHttpServer() {
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listener);
    {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads) thread.join();
}

void HostileHttpServer::setBehaviour(const std::string& path, Misbehaviour behaviour) {
    std::lock_guard lock(m_mutex);
    m_behaviours[path] = behaviour;
}

std::string HostileHttpServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

int HostileHttpServer::requestCount(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_requests.find(path);
    return found == m_requests.end() ? 0 : found->second;
}

uint64_t HostileHttpServer::bytesSent(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_sent.find(path);
    return found == m_sent.end() ? 0 : found->second;
}

void HostileHttpServer::acceptLoop() {
    while (!m_stopping) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (m_stopping) return;
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_connections.push_back(fd);
        m_threads.emplace_back([this, fd] {
            serve(fd);
            {
                std::lock_guard lock(m_mutex);
                m_connections.erase(std::find(m_connections.begin(), m_connections.end(), fd));
            }
            ::close(fd);   // with SO_LINGER at zero, a reset
        });
    }
}

void HostileHttpServer::serve(int fd) {
    std::string pending;
    char buffer[16 * 1024];
    auto readHead = [&]() -> std::optional<Head> {
        for (;;) {
            const std::size_t end = pending.find("\r\n\r\n");
            if (end != std::string::npos) {
                const std::string head = pending.substr(0, end + 2);
                pending.erase(0, end + 4);
                Head parsed;
                const std::size_t space = head.find(' ');
                const std::size_t second = head.find(' ', space + 1);
                if (space == std::string::npos || second == std::string::npos) return std::nullopt;
                parsed.path = head.substr(space + 1, second - space - 1);
                parsed.contentLength = headerNumber(head, "content-length");
                return parsed;
            }
            if (pending.size() > kLongestHead) return std::nullopt;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return std::nullopt;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    };
    auto skipBody = [&](std::size_t length) {
        while (pending.size() < length) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        pending.erase(0, length);
        return true;
    };

    while (!m_stopping) {
        const std::optional<Head> head = readHead();
        if (!head || !skipBody(head->contentLength)) return;
        Misbehaviour behaviour = Misbehaviour::answer;
        {
            std::lock_guard lock(m_mutex);
            ++m_requests[head->path];
            if (const auto found = m_behaviours.find(head->path); found != m_behaviours.end()) behaviour = found->second;
        }
        auto send = [&](std::string_view bytes) {
            while (!bytes.empty()) {
                const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0 || m_stopping) return false;
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                std::lock_guard lock(m_mutex);
                m_sent[head->path] += static_cast<uint64_t>(sent);
            }
            return true;
        };
        auto trickle = [&](std::string_view bytes) {
            for (;;)
                for (const char c : bytes) {
                    if (!send(std::string_view(&c, 1))) return;
                    std::this_thread::sleep_for(kTrickle);
                }
        };
        const std::string block(64 * 1024, 'x');
        switch (behaviour) {
        case Misbehaviour::answer:
            if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(kOkBody.size()) +
                      "\r\n\r\n" + std::string(kOkBody)))
                return;
            continue;   // the connection stays open for the next request
        case Misbehaviour::endlessBody:
            if (send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"))
                while (send(block)) {}
            return;
        case Misbehaviour::endlessChunks:
            if (send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
                while (send("10000\r\n" + block + "\r\n")) {}
            return;
        case Misbehaviour::trickleBody:
            if (send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n")) trickle("x");
            return;
        case Misbehaviour::endlessHeaders: {
            std::string lines;
            for (int i = 0; lines.size() < block.size(); ++i) lines += "X-Filler-" + std::to_string(i) + ": aaaaaaaaaaaaaaaa\r\n";
            if (send("HTTP/1.1 200 OK\r\n"))
                while (send(lines)) {}
            return;
        }
        case Misbehaviour::trickleHeaders:
            if (send("HTTP/1.1 200 OK\r\n")) trickle("X-Filler: a\r\n");
            return;
        case Misbehaviour::resetBeforeReply: {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            return;
        }
        case Misbehaviour::gzipBody:
            if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
                      std::to_string(sizeof kGzipBody - 1) + "\r\n\r\n" + std::string(kGzipBody, sizeof kGzipBody - 1)))
                return;
            continue;
        case Misbehaviour::silence:
            while (!m_stopping && ::recv(fd, buffer, sizeof buffer, 0) > 0) {}
            return;
        }
    }
}

}  // namespace vorlane::testsupport
