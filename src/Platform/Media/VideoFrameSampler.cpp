#include "Platform/Media/VideoFrameSampler.h"

#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vorlane {

namespace {

// Stretches are worth sharing out only when key frames come at least this often.
constexpr double kMaxKeyFrameInterval = VideoFrameSampler::kStretchSeconds;
constexpr int kMaxDecoders = 4;
constexpr std::size_t kMaxQueuedPerDecoder = 32;

// Consecutive samples grouped into stretches of at most kStretchSeconds from their first time.
std::vector<std::size_t> stretchStarts(const std::vector<double>& times) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (starts.empty() || !(times[i] - times[starts.back()] < VideoFrameSampler::kStretchSeconds) ||
            times[i] < times[starts.back()]) {
            starts.push_back(i);
        }
    }
    return starts;
}

bool keyFramesComeOften(const std::filesystem::path& file) {
    try {
        const std::vector<double> keys = VideoDecoder(file, 1).keyFrameTimes();
        if (keys.size() < 2) return false;
        return (keys.back() - keys.front()) / static_cast<double>(keys.size() - 1) <= kMaxKeyFrameInterval;
    } catch (const std::exception&) {
        return false;   // the decoders will report it for every sample
    }
}

}  // namespace

struct VideoFrameSampler::Shared {
    struct Queue {
        std::deque<Sample> ready;   // guarded by Shared::mutex
        bool finished = false;      // its decoder has pushed its last sample; guarded by Shared::mutex
    };

    std::filesystem::path file;
    std::vector<MediaTime> requested;   // as the caller gave them
    std::vector<double> times;          // the same, seconds
    Options options;
    std::vector<std::size_t> starts;   // first sample of each stretch
    std::size_t capacity = 1;          // samples a queue holds before its decoder waits
    int threadsPerDecoder = 0;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<std::unique_ptr<Queue>> queues;   // one per decoder
    std::size_t nextIndex = 0;   // consumer only

    int decoderCount() const { return static_cast<int>(queues.size()); }
    std::size_t stretchEnd(std::size_t stretch) const {
        return stretch + 1 < starts.size() ? starts[stretch + 1] : times.size();
    }
    // The decoder that makes sample `index`: stretches are dealt out in turn.
    std::size_t decoderOf(std::size_t index) const {
        const auto stretch = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
        return stretch % queues.size();
    }

    // Blocks while the queue is full; false once stopped. Decoding thread `decoder`.
    bool push(std::size_t decoder, Sample sample, std::stop_token stop) {
        std::unique_lock lock(mutex);
        Queue& queue = *queues[decoder];
        if (!changed.wait(lock, stop, [&] { return queue.ready.size() < capacity; })) return false;
        queue.ready.push_back(std::move(sample));
        changed.notify_all();
        return true;
    }

    void finish(std::size_t decoder) {
        std::lock_guard lock(mutex);
        queues[decoder]->finished = true;
        changed.notify_all();
    }

    // Decoding thread `decoder`: its stretches, in order.
    void run(std::size_t decoder, std::stop_token stop) {
        std::unique_ptr<VideoDecoder> video;
        std::string openFailure;
        try {
            video = std::make_unique<VideoDecoder>(file, threadsPerDecoder);
        } catch (const std::exception& error) {
            openFailure = error.what();
        }
        VideoFrameConverter converter(queues.size() > 1 ? 1 : 0);
        // Buffers for the queue, the consumer's current and previous picture, and one being filled.
        ImagePool pool(capacity + 3);
        for (std::size_t stretch = decoder; stretch < starts.size(); stretch += queues.size()) {
            for (std::size_t i = starts[stretch]; i < stretchEnd(stretch); ++i) {
                if (stop.stop_requested()) return finish(decoder);
                Sample sample;
                sample.index = i;
                sample.time = requested[i];
                if (!video) {
                    sample.failure = openFailure;
                } else {
                    try {
                        if (auto frame = video->frameAt(times[i])) {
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
                if (!push(decoder, std::move(sample), stop)) return finish(decoder);
            }
        }
        finish(decoder);
    }
};

VideoFrameSampler::VideoFrameSampler(std::filesystem::path file, std::vector<MediaTime> times, Options options)
    : m_shared(std::make_unique<Shared>()) {
    Shared& s = *m_shared;
    s.file = std::move(file);
    s.requested = std::move(times);
    s.times.reserve(s.requested.size());
    for (const MediaTime& time : s.requested) s.times.push_back(time.seconds());
    s.options = options;
    s.starts = stretchStarts(s.times);

    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    int decoders = options.decoders > 0 ? options.decoders : std::clamp(cores / 2, 1, kMaxDecoders);
    decoders = std::min<int>(decoders, static_cast<int>(s.starts.size()));
    if (decoders > 1 && !keyFramesComeOften(s.file)) decoders = 1;
    decoders = std::max(decoders, 1);

    if (decoders == 1) {
        s.starts.assign(1, 0);   // one decoder reads on through the whole list
        s.capacity = std::max<std::size_t>(options.queueDepth, 1);
        s.threadsPerDecoder = 0;
    } else {
        std::size_t longest = 1;
        for (std::size_t stretch = 0; stretch < s.starts.size(); ++stretch) {
            longest = std::max(longest, s.stretchEnd(stretch) - s.starts[stretch]);
        }
        // A decoder may finish its stretch while the consumer is elsewhere; dense times only
        // make it wait, so memory stays bounded.
        s.capacity = std::min(longest, kMaxQueuedPerDecoder);
        s.threadsPerDecoder = std::max(1, cores / decoders);
    }
    for (int d = 0; d < decoders; ++d) s.queues.push_back(std::make_unique<Shared::Queue>());
    for (std::size_t d = 0; d < s.queues.size(); ++d) {
        m_threads.emplace_back([shared = m_shared.get(), d](std::stop_token stop) { shared->run(d, stop); });
    }
}

VideoFrameSampler::~VideoFrameSampler() = default;

int VideoFrameSampler::decoderCount() const { return m_shared->decoderCount(); }

std::optional<VideoFrameSampler::Sample> VideoFrameSampler::next(std::stop_token stop) {
    Shared& s = *m_shared;
    // A stop wins over a sample already waiting (the wait below would hand that one out).
    if (s.nextIndex >= s.times.size() || stop.stop_requested()) return std::nullopt;
    Shared::Queue& queue = *s.queues[s.decoderOf(s.nextIndex)];
    std::unique_lock lock(s.mutex);
    if (!s.changed.wait(lock, stop, [&] { return !queue.ready.empty() || queue.finished; })) return std::nullopt;
    if (queue.ready.empty()) return std::nullopt;
    Sample sample = std::move(queue.ready.front());
    queue.ready.pop_front();
    ++s.nextIndex;
    s.changed.notify_all();
    return sample;
}

}  // namespace vorlane
