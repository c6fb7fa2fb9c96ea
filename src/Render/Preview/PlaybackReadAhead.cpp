#include "Render/Preview/PlaybackReadAhead.h"

#include "Platform/Log.h"
#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/VideoDecoder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace vorlane {

struct PlaybackReadAhead::State {
    std::unique_ptr<SequentialFrameReader> reader;   // the reading thread's, once it runs
    std::size_t depth = kDefaultDepth;

    std::mutex mutex;   // guards everything below
    std::condition_variable changed;
    std::deque<TimedImage> ahead;          // read, not yet reached; in time order
    std::optional<TimedImage> held;        // on screen at the last time asked
    std::optional<MediaTime> lastRequested;
    std::optional<MediaTime> startAt;      // a restart the reading thread has yet to make
    bool stopRequested = false;            // a stop the reading thread has yet to make
    bool reading = false;                  // a pass is under way (not stopped, ended or failed)
    bool quit = false;
    uint64_t pass = 0;                     // raised by restart and stop: frames of earlier passes go

    void dropRead() {
        ++pass;
        ahead.clear();
        held.reset();
        reading = false;
    }

    // The reading thread's own: the next frame decoded but not converted, and the pass it is of.
    std::optional<DecodedVideoFrame> decoded;
    uint64_t decodedPass = 0;

    std::optional<MediaTime> requested() {
        std::lock_guard lock(mutex);
        return lastRequested;
    }

    // The next frame that can still be shown, converted; nullopt at the end of the pass. A frame
    // whose successor starts at or before the time last asked for is never on screen: when
    // playback runs ahead of the decoder, such frames are skipped without being converted.
    std::optional<TimedImage> readOn() {
        if (!decoded) decoded = reader->nextDecodedFrame();
        while (decoded) {
            std::optional<DecodedVideoFrame> after = reader->nextDecodedFrame();
            const std::optional<MediaTime> asked = requested();
            if (after && asked && SequentialFrameReader::timeOf(*after) <= *asked + CFRFrameReader::kTolerance) {
                decoded = std::move(after);
                continue;
            }
            TimedImage frame{SequentialFrameReader::timeOf(*decoded), reader->convert(*decoded)};
            decoded = std::move(after);
            return frame;
        }
        return std::nullopt;
    }

    void run() {
        std::unique_lock lock(mutex);
        while (!quit) {
            if (stopRequested) {
                stopRequested = false;
                lock.unlock();
                reader->stopReading();
                lock.lock();
                continue;
            }
            if (startAt) {
                const MediaTime time = *std::exchange(startAt, std::nullopt);
                const uint64_t started = pass;
                lock.unlock();
                bool ok = true;
                try {
                    reader->startReading(time);
                } catch (const std::exception& error) {
                    Log::exporting().error("Preview: reading from %.2fs failed: %s", time.seconds(), error);
                    ok = false;
                }
                lock.lock();
                if (started == pass) reading = ok;
                changed.notify_all();
                continue;
            }
            if (!reading || ahead.size() >= depth) {
                changed.wait(lock);
                continue;
            }
            const uint64_t readingPass = pass;
            if (decodedPass != pass) decoded.reset();   // read before a restart or a stop
            decodedPass = pass;
            lock.unlock();
            std::optional<TimedImage> next;
            try {
                next = readOn();
            } catch (const std::exception& error) {
                Log::exporting().error("Preview: reading on failed: %s", error);
            }
            lock.lock();
            if (readingPass != pass) continue;   // restarted or stopped meanwhile
            if (next) {
                ahead.push_back(std::move(*next));
            } else {
                reading = false;   // the end of the pass, or a read error that ended it
            }
            changed.notify_all();
        }
    }
};

PlaybackReadAhead::PlaybackReadAhead(std::unique_ptr<SequentialFrameReader> reader, std::size_t depth)
    : m_state(std::make_shared<State>()) {
    m_state->reader = std::move(reader);
    m_state->depth = std::max<std::size_t>(depth, 1);
    m_state->reading = true;   // started by the owner; a stopped reader ends the pass at its first read
    m_thread = std::thread([state = m_state] { state->run(); });
}

PlaybackReadAhead::~PlaybackReadAhead() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->quit = true;
    }
    m_state->changed.notify_all();
    m_thread.join();
}

std::optional<TimedImage> PlaybackReadAhead::frame(MediaTime time) {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.lastRequested && time - *s.lastRequested > CFRFrameReader::kRestartJump) {
        s.dropRead();
        s.startAt = time;
        s.changed.notify_all();
    }
    s.lastRequested = time;
    const MediaTime target = time + CFRFrameReader::kTolerance;
    while (true) {
        while (!s.ahead.empty() && s.ahead.front().time <= target) {
            s.held = std::move(s.ahead.front());
            s.ahead.pop_front();
            s.changed.notify_all();
        }
        if (!s.ahead.empty()) break;                 // the next frame starts after the time
        if (!s.reading && !s.startAt) break;         // nothing more comes
        s.changed.wait(lock);
    }
    if (!s.held) return std::nullopt;
    return TimedImage{time, s.held->image.share()};
}

bool PlaybackReadAhead::isRead(MediaTime time) const {
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    if (s.lastRequested && time - *s.lastRequested > CFRFrameReader::kRestartJump) return false;   // restarts
    const MediaTime target = time + CFRFrameReader::kTolerance;
    // Nothing more comes: at once, but only a picture already read counts (without one the caller
    // would go on to extract the frame, which is slower still).
    if (!s.reading && !s.startAt) return s.held.has_value() || (!s.ahead.empty() && s.ahead.front().time <= target);
    // frame() stops waiting once a frame that starts after the time has been read.
    return !s.ahead.empty() && s.ahead.back().time > target;
}

void PlaybackReadAhead::restart(MediaTime time) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->dropRead();
        m_state->stopRequested = false;
        m_state->startAt = time;
    }
    m_state->changed.notify_all();
}

void PlaybackReadAhead::stop() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->dropRead();
        m_state->startAt.reset();
        m_state->stopRequested = true;
    }
    m_state->changed.notify_all();
}

}  // namespace vorlane
