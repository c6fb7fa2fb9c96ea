#include "Render/Camera/WebcamFrameProvider.h"

#include "Core/Async/Cancelled.h"
#include "Platform/Media/CFRFrameReader.h"
#include "Project/MediaAsset.h"
#include "Render/Camera/WebcamFrameError.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

bool isValidOffset(double offset) { return std::isfinite(offset) && offset >= 0; }   // −0 counts as 0
bool isValidDuration(double duration) { return std::isfinite(duration) && duration > 0; }

}  // namespace

std::unique_ptr<WebcamFrameProvider> WebcamFrameProvider::make(const MediaAsset& asset) {
    if (!asset.webcamURL) return nullptr;
    auto source = std::make_unique<SequentialFrameReader>(*asset.webcamURL);
    const double offset = asset.webcamStartOffset;
    if (!isValidOffset(offset)) throw WebcamFrameError(WebcamFrameError::Reason::noFrames);
    const double fileDuration = source->duration().seconds();
    const double duration = std::min(fileDuration, asset.webcamDuration.value_or(fileDuration));
    // std::min keeps a NaN stored length out only when it comes second; test both.
    if (!isValidDuration(duration) || (asset.webcamDuration && !isValidDuration(*asset.webcamDuration))) {
        throw WebcamFrameError(WebcamFrameError::Reason::noFrames);
    }
    source->startReading(MediaTime{0, 1});
    auto reader = std::make_unique<CFRFrameReader>(std::move(source));
    return std::unique_ptr<WebcamFrameProvider>(
        new WebcamFrameProvider(std::move(reader), offset, duration, asset.webcamHiddenSpans));
}

WebcamFrameProvider::WebcamFrameProvider(std::unique_ptr<CFRFrameReader> reader, double offset, double duration,
                                         std::vector<RecordingSpan> hidden)
    : m_reader(std::move(reader)), m_offset(offset), m_duration(duration), m_hidden(std::move(hidden)) {}

WebcamFrameProvider::~WebcamFrameProvider() = default;

std::optional<Image> WebcamFrameProvider::frame(double recordingSeconds, uint64_t* picture) {
    std::lock_guard lock(m_lock);
    if (m_stopped) throw Cancelled{};
    if (!std::isfinite(recordingSeconds)) return std::nullopt;
    for (const RecordingSpan& span : m_hidden) {
        if (span.start <= recordingSeconds && recordingSeconds < span.end) return std::nullopt;
    }
    if (!isValidOffset(m_offset) || !isValidDuration(m_duration)) return std::nullopt;
    const double local = recordingSeconds - m_offset;
    if (local < 0 || local >= m_duration) return std::nullopt;

    const MediaTime cameraTime = MediaTime::fromSeconds(local);
    if (m_lastTime && local < *m_lastTime) {
        // Backward: the reader seeks to the key frame before the wanted time and decodes forward
        // from there, the same picture as decoding from the start of the file without the wait.
        m_reader->restart(cameraTime);
    }
    m_lastTime = local;

    std::optional<TimedImage> shown = m_reader->frame(cameraTime);
    if (const auto& error = m_reader->source().readerError()) throw *error;
    if (!shown) throw WebcamFrameError(WebcamFrameError::Reason::noFrames);
    if (picture) *picture = m_reader->pictureNumber();
    return std::move(shown->image);
}

void WebcamFrameProvider::stopReading() {
    std::lock_guard lock(m_lock);
    m_stopped = true;
    m_reader->stop();
}

}  // namespace vorlane
