#include "Platform/Media/VideoFrameSampler.h"

#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vorlane {

struct VideoFrameSampler::Shared {
    std::filesystem::path file;
    std::vector<double> times;
    Options options;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<Sample> ready;   // guarded by mutex
    bool finished = false;      // the decoding thread has pushed its last sample; guarded by mutex

    // Blocks while the queue is full; false once stopped. Decoding thread.
    bool push(Sample sample, std::stop_token stop) {
        std::unique_lock lock(mutex);
        if (!changed.wait(lock, stop, [&] { return ready.size() < options.queueDepth; })) return false;
        ready.push_back(std::move(sample));
        changed.notify_all();
        return true;
    }

    void finish() {
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }

    // Decoding thread.
    void run(std::stop_token stop) {
        std::unique_ptr<VideoDecoder> decoder;
        std::string openFailure;
        try {
            decoder = std::make_unique<VideoDecoder>(file);
        } catch (const std::exception& error) {
            openFailure = error.what();
        }
        VideoFrameConverter converter;
        // Enough buffers for the queue, the consumer's current and previous picture, and one being filled.
        ImagePool pool(options.queueDepth + 3);
        for (std::size_t i = 0; i < times.size() && !stop.stop_requested(); ++i) {
            Sample sample;
            sample.index = i;
            sample.time = times[i];
            if (!decoder) {
                sample.failure = openFailure;
            } else {
                try {
                    if (auto frame = decoder->frameAt(times[i])) {
                        const ImageSize size = VideoFrameConverter::fittingSize(frame->displaySize(), options.maxSide);
                        sample.picture = converter.convert(*frame, size, &pool);
                        sample.frameSize = frame->displaySize();
                    } else {
                        sample.failure = "no frame at " + std::to_string(times[i]) + " s";
                    }
                } catch (const std::exception& error) {
                    sample.failure = error.what();
                }
            }
            if (!push(std::move(sample), stop)) break;
        }
        finish();
    }
};

VideoFrameSampler::VideoFrameSampler(std::filesystem::path file, std::vector<double> times, Options options)
    : m_shared(std::make_unique<Shared>()) {
    m_shared->file = std::move(file);
    m_shared->times = std::move(times);
    if (options.queueDepth == 0) options.queueDepth = 1;
    m_shared->options = options;
    m_thread = std::jthread([shared = m_shared.get()](std::stop_token stop) { shared->run(stop); });
}

VideoFrameSampler::~VideoFrameSampler() = default;

std::optional<VideoFrameSampler::Sample> VideoFrameSampler::next(std::stop_token stop) {
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    if (!s.changed.wait(lock, stop, [&] { return !s.ready.empty() || s.finished; })) return std::nullopt;
    if (s.ready.empty()) return std::nullopt;
    Sample sample = std::move(s.ready.front());
    s.ready.pop_front();
    s.changed.notify_all();
    return sample;
}

}  // namespace vorlane
