#include "Voice/VoiceClient.h"

#include "Core/ErrorText.h"
#include "Platform/Log.h"

#include "Core/Json.h"
#include "Voice/Multipart.h"
#include "Voice/VoiceReplies.h"
#include "Voice/VoiceError.h"

namespace vorlane {

namespace {

constexpr const char* kNotSetUp = "The voice service is not set up.";
constexpr const char* kInsecureAddress = "The voice service's address must start with https://.";
constexpr const char* kBadJob = "The voice service sent a job that can't be used.";
constexpr const char* kTooLarge = "The voice service sent a reply that is too large.";
constexpr const char* kUnreadable = "The voice service sent a reply that couldn't be read.";

std::string_view view(const QByteArray& body) {
    return std::string_view(body.constData(), static_cast<std::size_t>(body.size()));
}

bool isHeaderSafe(std::string_view text) {
    for (const char c : text)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

}  // namespace

const char* rawValue(CaptionRewrite mode) {
    return mode == CaptionRewrite::hinglish ? "captionsHinglish" : "captionsEnglish";
}

VoiceClient::VoiceClient(std::optional<QUrl> endpoint, Authorization authorization, HttpSession& session)
    : VoiceClient(std::move(endpoint), std::move(authorization), &session) {}

VoiceClient::VoiceClient(std::optional<QUrl> endpoint, Authorization authorization, HttpSession* session)
    : m_endpoint(std::move(endpoint)), m_authorization(std::move(authorization)), m_session(session) {}

std::unique_ptr<VoiceClient> VoiceClient::unavailable() {
    return std::unique_ptr<VoiceClient>(new VoiceClient(std::nullopt, {}, static_cast<HttpSession*>(nullptr)));
}

bool VoiceClient::isValidJobId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

QCoro::Task<Outcome<QByteArray>> VoiceClient::send(Call call, std::stop_token stop) {
    if (!m_endpoint || !m_session) throw VoiceError::unavailable();
    if (!HttpSession::isPermittedAddress(*m_endpoint)) throw VoiceError::failed(kInsecureAddress);
    if (call.jobId && !isValidJobId(*call.jobId)) throw VoiceError::failed(kBadJob);

    HttpRequest request;
    request.url = *m_endpoint;
    QString path = request.url.path();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    request.url.setPath(path + call.path);
    request.method = call.get ? "GET" : "POST";
    request.timeout = m_timeoutOverride.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(call.timeout));
    request.maxReplyBytes = call.maxReplyBytes;
    if (call.json) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = QByteArray::fromStdString(json::dumpCompact(*call.json));
    }
    if (call.upload) {
        // Only opened here: the transfer reads the file as it sends it.
        const auto& upload = *call.upload;
        Multipart multipart =
            Multipart::make(upload.fields, Multipart::File{upload.partName, upload.file, upload.contentType});
        request.headers.emplace_back("Content-Type", multipart.contentType);
        request.bodyDevice = std::move(multipart.body);
    }
    if (stop.stop_requested()) co_return Cancelled{};

    // Read now, for this request only, so that a changed credential counts from the next request.
    std::optional<std::string> credential;
    if (m_authorization) {
        auto read = m_authorization();
        credential = co_await read;
    }
    if (!credential || credential->empty() || !isHeaderSafe(*credential)) throw VoiceError::failed(kNotSetUp);
    request.headers.emplace_back("Authorization", QByteArray::fromStdString(*credential));
    credential.reset();

    Outcome<HttpReply> outcome = Cancelled{};
    try {
        auto transfer = m_session->send(std::move(request), stop);
        outcome = co_await transfer;
    } catch (const HttpError& error) {
        switch (error.reason()) {
        case HttpError::Reason::replyTooLarge: throw VoiceError::failed(kTooLarge);
        case HttpError::Reason::insecureAddress: throw VoiceError::failed(kInsecureAddress);
        case HttpError::Reason::unreadableReply: throw VoiceError::failed(kUnreadable);
        case HttpError::Reason::unreachable:
        case HttpError::Reason::timedOut: throw VoiceError::offline(error.what());
        }
        throw VoiceError::offline(error.what());
    }
    if (wasCancelled(outcome)) co_return Cancelled{};
    HttpReply& reply = std::get<HttpReply>(outcome);
    if (reply.status == 200) co_return std::move(reply.body);
    if (reply.status == 503) throw VoiceError::unavailable();
    throw VoiceError::failed(VoiceReplies::failureMessage(view(reply.body)));
}

// ---- the operations --------------------------------------------------------------------------------

QCoro::Task<Outcome<std::vector<StockVoice>>> VoiceClient::voices(std::stop_token stop) {
    Call call{.path = QStringLiteral("api/voice/voices"), .timeout = std::chrono::seconds(15), .get = true};
    auto task = send(std::move(call), stop);
    Outcome<QByteArray> body = co_await task;
    if (wasCancelled(body)) co_return Cancelled{};
    co_return VoiceReplies::voices(view(std::get<QByteArray>(body)));
}

QCoro::Task<Outcome<std::vector<ScribeWord>>> VoiceClient::transcribe(std::filesystem::path audio, VoiceMode mode,
                                                                     std::stop_token stop) {
    Upload upload{
        .fields = {{"model_id", "scribe_v2"},
                   {"language_code", mode == VoiceMode::hindiToEnglish ? "hin" : "en"},
                   {"timestamps_granularity", "word"}},
        .partName = "file",
        .file = std::move(audio),
        .contentType = "audio/mp4",
    };
    Call call{.path = QStringLiteral("api/voice/transcribe"), .upload = std::move(upload), .timeout = std::chrono::seconds(300)};
    auto task = send(std::move(call), stop);
    Outcome<QByteArray> body = co_await task;
    if (wasCancelled(body)) co_return Cancelled{};
    co_return VoiceReplies::words(view(std::get<QByteArray>(body)));
}

QCoro::Task<Outcome<std::vector<std::string>>> VoiceClient::sendRewrite(std::vector<std::string> lines, std::string mode,
                                                                       std::stop_token stop) {
    Json json = Json::object();
    json["mode"] = std::move(mode);
    json["lines"] = std::move(lines);
    Call call{.path = QStringLiteral("api/voice/rewrite"), .json = std::move(json), .timeout = std::chrono::seconds(120)};
    auto task = send(std::move(call), stop);
    Outcome<QByteArray> body = co_await task;
    if (wasCancelled(body)) co_return Cancelled{};
    co_return VoiceReplies::texts(view(std::get<QByteArray>(body)));
}

QCoro::Task<Outcome<std::vector<std::string>>> VoiceClient::rewrite(std::vector<std::string> lines, VoiceMode mode,
                                                                   std::stop_token stop) {
    auto task = sendRewrite(std::move(lines), rawValue(mode), stop);
    co_return co_await task;
}

QCoro::Task<Outcome<std::vector<std::string>>> VoiceClient::rewriteCaptions(std::vector<std::string> lines,
                                                                           CaptionRewrite mode, std::stop_token stop) {
    auto task = sendRewrite(std::move(lines), rawValue(mode), stop);
    co_return co_await task;
}

QCoro::Task<Outcome<VoiceJob>> VoiceClient::startJob(VoiceChoice voice, double seconds, bool consent,
                                                    std::stop_token stop) {
    Json json = Json::object();
    if (voice.kind == VoiceChoice::Kind::stock) {
        json["voice"] = Json{{"stock", voice.id}};
    } else {
        // The service makes a clone of the user's voice from the sample uploaded next.
        json["voice"] = Json{{"clone", true}, {"consent", consent}};
    }
    json["seconds"] = seconds;
    Call call{.path = QStringLiteral("api/voice/jobs"), .json = std::move(json), .timeout = std::chrono::seconds(15)};
    auto task = send(std::move(call), stop);
    Outcome<QByteArray> body = co_await task;
    if (wasCancelled(body)) co_return Cancelled{};
    VoiceJob job{VoiceReplies::jobId(view(std::get<QByteArray>(body)))};
    if (!isValidJobId(job.id)) throw VoiceError::failed(kBadJob);
    co_return job;
}

QCoro::Task<Outcome<VoiceDone>> VoiceClient::uploadSample(std::filesystem::path sample, VoiceJob job,
                                                         std::stop_token stop) {
    Upload upload{
        .fields = {{"name", "Tessary voice " + job.id.substr(0, 8)}, {"remove_background_noise", "true"}},
        .partName = "files",
        .file = std::move(sample),
        .contentType = "audio/mp4",
    };
    Call call{.path = QStringLiteral("api/voice/jobs/%1/sample").arg(QString::fromStdString(job.id)),
              .upload = std::move(upload),
              .timeout = std::chrono::seconds(300),
              .jobId = job.id};
    auto task = send(std::move(call), stop);
    Outcome<QByteArray> body = co_await task;
    if (wasCancelled(body)) co_return Cancelled{};
    co_return VoiceDone{};
}

QCoro::Task<Outcome<QByteArray>> VoiceClient::speak(VoiceLine line, std::optional<std::string> previous,
                                                   std::optional<std::string> next, VoiceJob job, std::stop_token stop) {
    Json json = Json::object();
    json["text"] = line.text;
    json["seconds"] = line.end - line.start;
    if (previous) json["previousText"] = *previous;
    if (next) json["nextText"] = *next;
    Call call{.path = QStringLiteral("api/voice/jobs/%1/line").arg(QString::fromStdString(job.id)),
              .json = std::move(json),
              .timeout = std::chrono::seconds(120),
              .maxReplyBytes = kMaxAudioReplyBytes,
              .jobId = job.id};
    auto task = send(std::move(call), stop);
    co_return co_await task;
}

QCoro::Task<void> VoiceClient::finish(VoiceJob job, std::stop_token stop) {
    Call call{.path = QStringLiteral("api/voice/jobs/%1/finish").arg(QString::fromStdString(job.id)),
              .json = Json::object(),
              .timeout = std::chrono::seconds(15),
              .jobId = job.id};
    try {
        auto task = send(std::move(call), stop);
        co_await task;
    } catch (...) {
        // Not reported to the user (the service ends a job by itself), but logged: the user was
        // told that the clone of their voice is deleted when the job closes.
        Log::project().warning("The voice job %s could not be closed: %@", job.id, describeError(std::current_exception()));
    }
}

}  // namespace vorlane
