#pragma once

// The voice service over HTTP: every operation is one request under "api/voice/" of the base
// address, sent with the credential as its "Authorization" header and answered by a JSON reply (the
// spoken audio for `speak`).
//
// A request is refused before anything is sent, and nothing is sent (the credential included) when:
// no base address is set (`unavailable`); the address is neither https nor this machine; a job id
// is not 1 to 128 of [A-Za-z0-9_-]; an upload's names hold a quote or a line break; the credential
// is missing ("The voice service is not set up."). Redirects are never followed, and replies are
// capped (8 MiB of JSON, 64 MiB of audio). Status 200 is the only success, 503 is `unavailable`,
// any other status `failed` with the reply's "error" text (its first 300 characters). A transfer failure or time-out is
// `offline`; a stop the caller requests is Cancelled.
//
// Main thread. An operation uses the client between its awaits: whoever starts one keeps the client
// alive until it returns (the controllers hold theirs through a shared_ptr for the whole run).

#include "Platform/Network/HttpSession.h"
#include "Core/Json.h"
#include "Voice/VoiceService.h"

#include <QUrl>

#include <chrono>
#include <functional>

namespace vorlane {

class VoiceClient final : public VoiceService {
public:
    // Called on the main thread before every request: the credential, or none when it is not set.
    using Authorization = std::function<QCoro::Task<std::optional<std::string>>()>;

    static constexpr int64_t kMaxJsonReplyBytes = 8 << 20;
    static constexpr int64_t kMaxAudioReplyBytes = 64 << 20;

    // Stores the three and does nothing else. `endpoint`: the base address, request paths are
    // appended to it as path components.
    VoiceClient(std::optional<QUrl> endpoint, Authorization authorization, HttpSession& session);
    // A client with no address and no session: every request fails as the service being unavailable.
    static std::unique_ptr<VoiceClient> unavailable();

    // Every request gets this time-out instead of its own (for tests).
    void setTimeoutOverride(std::optional<std::chrono::milliseconds> timeout) { m_timeoutOverride = timeout; }
    const std::optional<QUrl>& endpoint() const { return m_endpoint; }

    // True for a job id that may go into a request path.
    static bool isValidJobId(std::string_view id);

    QCoro::Task<Outcome<std::vector<StockVoice>>> voices(std::stop_token stop = {}) override;
    QCoro::Task<Outcome<std::vector<ScribeWord>>> transcribe(std::filesystem::path audio, VoiceMode mode,
                                                             std::stop_token stop = {}) override;
    QCoro::Task<Outcome<std::vector<std::string>>> rewrite(std::vector<std::string> lines, VoiceMode mode,
                                                           std::stop_token stop = {}) override;
    QCoro::Task<Outcome<std::vector<std::string>>> rewriteCaptions(std::vector<std::string> lines, CaptionRewrite mode,
                                                                   std::stop_token stop = {}) override;
    QCoro::Task<Outcome<VoiceJob>> startJob(VoiceChoice voice, double seconds, bool consent,
                                            std::stop_token stop = {}) override;
    QCoro::Task<Outcome<VoiceDone>> uploadSample(std::filesystem::path sample, VoiceJob job,
                                                 std::stop_token stop = {}) override;
    QCoro::Task<Outcome<QByteArray>> speak(VoiceLine line, std::optional<std::string> previous,
                                           std::optional<std::string> next, VoiceJob job,
                                           std::stop_token stop = {}) override;
    QCoro::Task<void> finish(VoiceJob job, std::stop_token stop = {}) override;

private:
    struct Upload {
        std::vector<std::pair<std::string, std::string>> fields;
        std::string partName;
        std::filesystem::path file;
        std::string contentType;
    };
    struct Call {
        QString path;                 // below the base address
        std::optional<Json> json;     // a JSON body
        std::optional<Upload> upload; // or a multipart body
        std::chrono::seconds timeout{15};
        int64_t maxReplyBytes = kMaxJsonReplyBytes;
        bool get = false;
        std::optional<std::string> jobId;   // checked before anything is sent
    };

    VoiceClient(std::optional<QUrl> endpoint, Authorization authorization, HttpSession* session);

    // The body of a 200 reply.
    QCoro::Task<Outcome<QByteArray>> send(Call call, std::stop_token stop);
    QCoro::Task<Outcome<std::vector<std::string>>> sendRewrite(std::vector<std::string> lines, std::string mode,
                                                               std::stop_token stop);

    std::optional<QUrl> m_endpoint;
    Authorization m_authorization;
    HttpSession* m_session;   // none only without an address
    std::optional<std::chrono::milliseconds> m_timeoutOverride;
};

}  // namespace vorlane
