#include "Take/Capture/RecordingSampleRetimer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorlane {

namespace {

using Reason = RecordingSampleRetimer::RetimingError::Reason;
constexpr int32_t nanoTimescale = 1'000'000'000;

// All frames of the buffer, interleaved in one block.
std::vector<uint8_t> interleavedPCM(const AudioSampleBuffer& buffer, int64_t count) {
    const AudioStreamDescription& f = buffer.format;
    uint32_t listed = 0;
    for (const auto& b : buffer.buffers) listed += b.channels;
    if (buffer.buffers.empty() || listed != f.channelsPerFrame)
        throw RecordingSampleRetimer::RetimingError(Reason::unsupportedAudio);
    const std::size_t bytesPerSample = f.bytesPerSample();
    const std::size_t bytesPerFrame = bytesPerSample * f.channelsPerFrame;
    const std::size_t n = static_cast<std::size_t>(count);
    if (buffer.buffers.size() == 1) {
        const auto& only = buffer.buffers.front();
        if (only.bytes.size() < n * bytesPerFrame) throw RecordingSampleRetimer::RetimingError(Reason::unsupportedAudio);
        return std::vector<uint8_t>(only.bytes.begin(), only.bytes.begin() + static_cast<std::ptrdiff_t>(n * bytesPerFrame));
    }
    std::vector<uint8_t> block(n * bytesPerFrame);
    std::size_t channelOffset = 0;
    for (const auto& b : buffer.buffers) {
        const std::size_t k = b.channels;
        const std::size_t chunk = k * bytesPerSample;
        if (k == 0 || b.bytes.size() < n * chunk) throw RecordingSampleRetimer::RetimingError(Reason::unsupportedAudio);
        const uint8_t* src = b.bytes.data();
        uint8_t* dst = block.data() + channelOffset * bytesPerSample;
        for (std::size_t i = 0; i < n; ++i) std::memcpy(dst + i * bytesPerFrame, src + i * chunk, chunk);
        channelOffset += k;
    }
    return block;
}

AudioSampleBuffer makeBuffer(const std::vector<uint8_t>& pcm, const AudioStreamDescription& source, int64_t start,
                             int64_t count, MediaTime time) {
    AudioSampleBuffer out;
    out.format = source.interleaved();
    out.frameCount = count;
    out.presentationTime = time;
    const std::size_t bpf = out.format.bytesPerFrame;
    const auto first = pcm.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(start) * bpf);
    out.buffers.push_back({source.channelsPerFrame,
                           std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(count) * bpf))});
    return out;
}

}  // namespace

RecordingSampleRetimer::RetimingError::RetimingError(Reason reason, int32_t status)
    : VorlaneError("A capture sample could not be synchronized safely."), m_reason(reason), m_status(status) {}

std::vector<AudioSampleBuffer> RecordingSampleRetimer::audioBuffers(const AudioSampleBuffer& buffer,
                                                                    const SourceClock& sourceClock,
                                                                    const RecordingClock& recordingClock) {
    const AudioStreamDescription& f = buffer.format;
    const int64_t n = buffer.frameCount;
    if (!f.isUsablePCM() || n <= 0) throw RetimingError(Reason::unsupportedAudio);
    if (!buffer.presentationTime || buffer.presentationTime->timescale <= 0) throw RetimingError(Reason::invalidTime);

    const MediaTime p = buffer.presentationTime->convertedTo(nanoTimescale);
    const int64_t durationNs = std::llround(static_cast<double>(n) / f.sampleRate * 1e9);
    const HostTime hostStart = sourceClock.hostTime(p);
    const HostTime hostEnd = sourceClock.hostTime({p.value + durationNs, nanoTimescale});
    if (!hostStart.isNumeric() || !hostEnd.isNumeric() || hostEnd.nanoseconds <= hostStart.nanoseconds)
        throw RetimingError(Reason::invalidTime);

    const auto ranges = recordingClock.activeRanges(
        hostStart, HostTime::fromNanoseconds(hostEnd.nanoseconds - hostStart.nanoseconds));
    if (ranges.empty()) return {};

    const std::vector<uint8_t> pcm = interleavedPCM(buffer, n);
    const double nsPerFrame = static_cast<double>(hostEnd.nanoseconds - hostStart.nanoseconds) / static_cast<double>(n);

    std::vector<AudioSampleBuffer> out;
    for (const HostTimeRange& range : ranges) {
        const auto frameAt = [&](int64_t hostNs) {
            return static_cast<int64_t>(
                std::ceil(static_cast<double>(hostNs - hostStart.nanoseconds) / nsPerFrame - boundaryTolerance));
        };
        const int64_t first = std::clamp<int64_t>(frameAt(range.startNs), 0, n);
        const int64_t last = std::min<int64_t>(frameAt(range.endNs), n);
        if (last <= first) continue;
        // A boundary within the tolerance rounds down onto a frame that starts a hair before the range;
        // that frame is stamped at the range's start, which is recorded time, rather than at its own
        // host time, which lies in the pause (or before the first frame) and has none.
        const int64_t frameHost = hostStart.nanoseconds + std::llround(static_cast<double>(first) * nsPerFrame);
        const auto recorded = recordingClock.recordedTimeNs(HostTime::fromNanoseconds(std::max(frameHost, range.startNs)));
        if (!recorded) continue;
        out.push_back(makeBuffer(pcm, f, first, last - first, {*recorded, nanoTimescale}));
    }
    return out;
}

AudioSampleBuffer RecordingSampleRetimer::silence(const AudioStreamDescription& matching, int64_t frameCount, MediaTime at) {
    if (!matching.isUsablePCM() || !(matching.isFloat() || matching.isSignedInteger()) || frameCount <= 0)
        throw RetimingError(Reason::unsupportedAudio);
    return AudioSampleBuffer::zeroed(matching, frameCount, at);
}

}  // namespace vorlane
