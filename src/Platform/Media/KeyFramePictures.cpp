#include "Platform/Media/KeyFramePictures.h"

#include "Platform/Log.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoFrameConverter.h"
#include "Platform/Process/ThreadPriority.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {
// Far enough past the last key frame to lie in its run however late it is shown.
constexpr double kAfterLastKeyFrameSeconds = 3600;
}

KeyFramePictures::KeyFramePictures(std::filesystem::path file, std::vector<double> keyFrameTimes, std::size_t budgetBytes)
    : m_file(std::move(file)), m_keyFrameTimes(std::move(keyFrameTimes)), m_budget(budgetBytes),
      m_worker([this](std::stop_token stop) { decodeAll(std::move(stop)); }) {}

KeyFramePictures::~KeyFramePictures() {
    m_worker.request_stop();
    if (m_worker.joinable()) m_worker.join();
}

std::optional<DecodedVideoFrame> KeyFramePictures::before(double seconds) const {
    std::lock_guard lock(m_mutex);
    auto after = m_pictures.upper_bound(seconds);
    if (after == m_pictures.begin()) return std::nullopt;
    --after;
    const Kept& kept = after->second;
    return DecodedVideoFrame(referenceAvFrame(*kept.pixels), kept.shown, kept.rotation);
}

bool KeyFramePictures::finished() const { return m_finished.load(std::memory_order_acquire); }

std::size_t KeyFramePictures::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::size_t KeyFramePictures::count() const {
    std::lock_guard lock(m_mutex);
    return m_pictures.size();
}

void KeyFramePictures::decodeAll(std::stop_token stop) {
    process::makeCurrentThreadBackground();
    try {
        VideoDecoder decoder(m_file, 1);
        decoder.setInterruptCheck([&stop] { return stop.stop_requested(); });
        VideoFrameConverter converter(1);
        std::size_t step = 1;
        for (std::size_t i = 0; i < m_keyFrameTimes.size() && !stop.stop_requested(); i += step) {
            // The index gives decoding times: a time just before the next key frame's lands on this one
            // even where this one is shown later than it is decoded (reordered frames).
            const bool last = i + 1 >= m_keyFrameTimes.size();
            const double within = last ? m_keyFrameTimes[i] + kAfterLastKeyFrameSeconds : m_keyFrameTimes[i + 1] - 1e-3;
            const std::optional<DecodedVideoFrame> frame = decoder.firstFrameOfRun(within);
            if (!frame) continue;
            const ImageSize stored = frame->storedSize();
            const ImageSize small = VideoFrameConverter::fittingSize(stored, kLongerSide);
            DecodedVideoFrame reduced = converter.reduce(*frame, small);
            const AVFrame& pixels = reduced.avFrame();
            const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(pixels.format), pixels.width,
                                                      pixels.height, 1);
            const std::size_t bytes = static_cast<std::size_t>(std::max(size, 1));
            // The first picture tells how many fit: every step-th key frame from here on.
            if (i == 0) step = std::max<std::size_t>(1, (m_keyFrameTimes.size() * bytes + m_budget - 1) / m_budget);
            std::lock_guard lock(m_mutex);
            if (m_bytes + bytes > m_budget) break;
            m_pictures.insert_or_assign(reduced.time(), Kept{referenceAvFrame(pixels), reduced.mediaTime(), reduced.rotation()});
            m_bytes += bytes;
        }
    } catch (const std::exception& error) {
        // A stand-in is a nicety: without it the exact frame still comes.
        if (!stop.stop_requested())
            Log::exporting().debug("KeyFramePictures: stopped on %s: %s", m_file.string().c_str(), error.what());
    }
    m_finished.store(true, std::memory_order_release);
}

}  // namespace vorlane
