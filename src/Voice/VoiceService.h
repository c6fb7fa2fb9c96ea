#pragma once

// The seam between the narration features (captions, the new voice) and the remote voice service:
// the captions and new-voice controllers each hold one VoiceService and reach the network only
// through it. VoiceClient is its implementation over HTTP; tests may give the controllers another.

#include "Core/Async/Cancelled.h"
#include "Project/VoiceOver.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vorlane {

// A voice the service offers; identified by `id`.
struct StockVoice {
    std::string id;            // sent back when a job is started
    std::string name;          // shown to the user
    std::string description;   // shown to the user
    bool operator==(const StockVoice&) const = default;
};

// The handle of one voice job.
struct VoiceJob {
    std::string id;   // [A-Za-z0-9_-]{1,128}: it becomes part of request paths
    bool operator==(const VoiceJob&) const = default;
};

// The target of a caption rewrite.
enum class CaptionRewrite { hinglish, english };
const char* rawValue(CaptionRewrite mode);   // "captionsHinglish", "captionsEnglish"

// The result of an operation that yields nothing but its success. (Not std::monostate: QCoro's
// promise keeps its own monostate for "no result yet", and co_return of one would set that.)
struct VoiceDone {
    bool operator==(const VoiceDone&) const = default;
};

// Every operation is a coroutine on the main thread. Failures throw VoiceError, except a reply that
// does not decode (JsonError) and an audio file that cannot be read (its file error). Each returns
// Cancelled once `stop` is requested, and the transfer in flight is aborted.
class VoiceService {
public:
    virtual ~VoiceService() = default;

    virtual QCoro::Task<Outcome<std::vector<StockVoice>>> voices(std::stop_token stop = {}) = 0;
    // Words with times in seconds from the start of `audio`.
    virtual QCoro::Task<Outcome<std::vector<ScribeWord>>> transcribe(std::filesystem::path audio, VoiceMode mode,
                                                                     std::stop_token stop = {}) = 0;
    // One text per line, in order (the service decides; callers check the count).
    virtual QCoro::Task<Outcome<std::vector<std::string>>> rewrite(std::vector<std::string> lines, VoiceMode mode,
                                                                   std::stop_token stop = {}) = 0;
    virtual QCoro::Task<Outcome<std::vector<std::string>>> rewriteCaptions(std::vector<std::string> lines,
                                                                           CaptionRewrite mode,
                                                                           std::stop_token stop = {}) = 0;
    virtual QCoro::Task<Outcome<VoiceJob>> startJob(VoiceChoice voice, double seconds, bool consent,
                                                    std::stop_token stop = {}) = 0;
    virtual QCoro::Task<Outcome<VoiceDone>> uploadSample(std::filesystem::path sample, VoiceJob job,
                                                         std::stop_token stop = {}) = 0;
    // The spoken line's audio as the service sent it.
    virtual QCoro::Task<Outcome<QByteArray>> speak(VoiceLine line, std::optional<std::string> previous,
                                                   std::optional<std::string> next, VoiceJob job,
                                                   std::stop_token stop = {}) = 0;
    // Closes the job; never fails (a job that cannot be closed is not reported).
    virtual QCoro::Task<void> finish(VoiceJob job, std::stop_token stop = {}) = 0;
};

}  // namespace vorlane
