#include "Platform/Media/MediaProbe.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/StreamDescription.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vorlane {

std::optional<double> VideoTrackInfo::endTime() const {
    if (!duration) return std::nullopt;
    return startTime + *duration;
}

std::optional<double> AudioTrackInfo::endTime() const {
    if (!duration) return std::nullopt;
    return startTime + *duration;
}

namespace {

// A packet scan keeps at most this many timestamps of the video track: enough for hours of video,
// bounded for a file that claims billions of tiny packets.
constexpr std::size_t kMaxScannedTimestamps = 4'000'000;

std::optional<double> secondsOf(int64_t timestamp, AVRational timeBase) {
    if (timestamp == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0) return std::nullopt;
    const double seconds = static_cast<double>(timestamp) * av_q2d(timeBase);
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

const int32_t* displayMatrixOf(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) return nullptr;
    return reinterpret_cast<const int32_t*>(data);
}

// The bounding box of the stored picture's corners mapped through the display matrix (16.16 fixed
// point; p' = a·p + c·q, q' = b·p + d·q). Translation does not change the size.
Size displaySizeOf(int width, int height, const int32_t* matrix) {
    if (!matrix) return {static_cast<double>(width), static_cast<double>(height)};
    const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
    const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& [p, q] : {std::pair{width, 0}, std::pair{0, height}, std::pair{width, height}}) {
        const double x = a * p + c * q;
        const double y = b * p + d * q;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // The fixed-point cosine of a quarter turn is exact, but other angles leave dust below a pixel.
    const auto clean = [](double v) { return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : v; };
    return {clean(maxX - minX), clean(maxY - minY)};
}

QuarterTurn rotationOf(const int32_t* matrix) {
    if (!matrix) return QuarterTurn::none;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise)) return QuarterTurn::none;
    const long quarters = std::lround(-counterClockwise / 90.0);
    switch (((quarters % 4) + 4) % 4) {
    case 1: return QuarterTurn::clockwise90;
    case 2: return QuarterTurn::halfTurn;
    case 3: return QuarterTurn::clockwise270;
    default: return QuarterTurn::none;
    }
}

double rateOf(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0) return 0;
    return av_q2d(rate);
}

// The shortest positive step between sorted timestamps, in seconds; 0 with fewer than two.
double shortestStep(std::vector<int64_t>& timestamps, AVRational timeBase) {
    std::sort(timestamps.begin(), timestamps.end());
    int64_t shortest = std::numeric_limits<int64_t>::max();
    for (std::size_t i = 1; i < timestamps.size(); ++i) {
        const int64_t step = timestamps[i] - timestamps[i - 1];
        if (step > 0) shortest = std::min(shortest, step);
    }
    if (shortest == std::numeric_limits<int64_t>::max()) return 0;
    return static_cast<double>(shortest) * av_q2d(timeBase);
}

// True when the demuxer indexed every frame of the stream (MP4 and QuickTime do).
bool hasFullIndex(AVStream& stream) {
    const int entries = avformat_index_get_entries_count(&stream);
    return entries >= 2 && stream.nb_frames > 0 && entries >= stream.nb_frames;
}

struct StreamSpan {
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t end = std::numeric_limits<int64_t>::min();
};

}  // namespace

bool isPictureTrack(const AVStream& stream) {
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

double fileStartTime(const AVFormatContext& input) {
    if (input.start_time == AV_NOPTS_VALUE) return 0;
    return static_cast<double>(input.start_time) / AV_TIME_BASE;
}

VideoTrackInfo describeVideoTrack(const AVStream& stream, int streamIndex, double fileStart) {
    const AVCodecParameters& parameters = *stream.codecpar;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    VideoTrackInfo track;
    track.streamIndex = streamIndex;
    track.storedWidth = parameters.width;
    track.storedHeight = parameters.height;
    const int32_t* matrix = displayMatrixOf(stream);
    track.displaySize = displaySizeOf(parameters.width, parameters.height, matrix);
    track.rotation = rotationOf(matrix);
    track.nominalFrameRate = rateOf(stream.avg_frame_rate);
    track.startTime = secondsOf(stream.start_time, stream.time_base).value_or(fileStart) - fileStart;
    track.duration = secondsOf(stream.duration, stream.time_base);
    track.frameCount = std::max<int64_t>(stream.nb_frames, 0);
    track.codecName = descriptor ? descriptor->name : "unknown";
    return track;
}

namespace {

// The first extension the demuxer lists, except for the QuickTime family, where the file's brand
// tells an MPEG-4 file from a QuickTime movie.
std::string usualExtension(const AVFormatContext& input) {
    const AVInputFormat* format = input.iformat;
    if (!format) return {};
    if (std::string_view(format->name).starts_with("mov,mp4")) {
        const AVDictionaryEntry* brand = av_dict_get(input.metadata, "major_brand", nullptr, 0);
        return brand && std::string_view(brand->value).starts_with("qt") ? "mov" : "mp4";
    }
    if (!format->extensions) return {};
    const std::string_view list(format->extensions);
    return std::string(list.substr(0, list.find(',')));
}

}  // namespace

MediaInfo probeMedia(const std::filesystem::path& file) {
    AvInputPtr input = openMediaInput(file);
    MediaInfo info;
    info.containerExtension = usualExtension(*input);
    const double fileStart = fileStartTime(*input);
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        info.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    }

    bool needsScan = false;
    int firstVideo = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream& stream = *input->streams[i];
        const AVCodecParameters& parameters = *stream.codecpar;
        if (isPictureTrack(stream)) {
            VideoTrackInfo track = describeVideoTrack(stream, static_cast<int>(i), fileStart);
            if (firstVideo < 0) {
                firstVideo = static_cast<int>(i);
                if (hasFullIndex(stream)) {
                    std::vector<int64_t> timestamps;
                    const int entries = avformat_index_get_entries_count(&stream);
                    timestamps.reserve(static_cast<std::size_t>(entries));
                    for (int e = 0; e < entries; ++e) timestamps.push_back(avformat_index_get_entry(&stream, e)->timestamp);
                    track.minFrameDuration = shortestStep(timestamps, stream.time_base);
                } else {
                    needsScan = true;
                }
            }
            if (!track.duration) needsScan = true;
            info.videoTracks.push_back(track);
        } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
            AudioTrackInfo track;
            track.streamIndex = static_cast<int>(i);
            track.startTime = secondsOf(stream.start_time, stream.time_base).value_or(fileStart) - fileStart;
            track.duration = secondsOf(stream.duration, stream.time_base);
            track.sampleRate = parameters.sample_rate;
            track.channelCount = parameters.ch_layout.nb_channels;
            const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
            track.codecName = descriptor ? descriptor->name : "unknown";
            if (!track.duration) needsScan = true;
            info.audioTracks.push_back(track);
        }
    }
    if (!needsScan) return info;

    // Read every packet once (no decoding) for what the headers did not say.
    std::map<int, StreamSpan> spans;
    std::vector<int64_t> videoTimestamps;
    AvPacketPtr packet = makeAvPacket();
    while (true) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            throw MediaError(MediaError::Reason::decodeFailed,
                             "cannot read " + file.string() + ": " + ffmpegErrorText(read));
        }
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (time != AV_NOPTS_VALUE) {
            StreamSpan& span = spans[packet->stream_index];
            span.first = std::min(span.first, time);
            span.end = std::max(span.end, time + std::max<int64_t>(packet->duration, 0));
            if (packet->stream_index == firstVideo && videoTimestamps.size() < kMaxScannedTimestamps) {
                videoTimestamps.push_back(time);
            }
        }
        av_packet_unref(packet.get());
    }

    const auto fillFromScan = [&](auto& track) {
        const auto found = spans.find(track.streamIndex);
        if (track.duration || found == spans.end()) return;
        const AVRational timeBase = input->streams[track.streamIndex]->time_base;
        const auto first = secondsOf(found->second.first, timeBase);
        const auto end = secondsOf(found->second.end, timeBase);
        if (first && end && *end > *first) {
            track.startTime = *first - fileStart;
            track.duration = *end - *first;
        }
    };
    for (VideoTrackInfo& track : info.videoTracks) {
        fillFromScan(track);
        if (track.streamIndex == firstVideo && track.minFrameDuration == 0) {
            track.minFrameDuration = shortestStep(videoTimestamps, input->streams[firstVideo]->time_base);
        }
    }
    for (AudioTrackInfo& track : info.audioTracks) fillFromScan(track);
    return info;
}

std::optional<MediaTime> probeDuration(const std::filesystem::path& file) {
    const AvInputPtr input = openMediaInput(file);
    if (input->duration == AV_NOPTS_VALUE) return std::nullopt;
    return MediaTime{input->duration, AV_TIME_BASE};
}

}  // namespace vorlane
