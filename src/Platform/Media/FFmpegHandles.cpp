#include "Platform/Media/FFmpegHandles.h"

#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <new>
#include <system_error>

namespace vorlane {

void AvInputDeleter::operator()(AVFormatContext* context) const noexcept { avformat_close_input(&context); }
void AvCodecContextDeleter::operator()(AVCodecContext* context) const noexcept { avcodec_free_context(&context); }
void AvFrameDeleter::operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
void AvPacketDeleter::operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
void AvDictionaryDeleter::operator()(AVDictionary* dictionary) const noexcept { av_dict_free(&dictionary); }
void SwsContextDeleter::operator()(SwsContext* context) const noexcept { sws_freeContext(context); }

AvFramePtr makeAvFrame() {
    routeFFmpegLog();
    AvFramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

AvPacketPtr makeAvPacket() {
    AvPacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

AvFramePtr referenceAvFrame(const AVFrame& frame) {
    AvFramePtr copy = makeAvFrame();
    if (av_frame_ref(copy.get(), &frame) < 0) throw std::bad_alloc();
    return copy;
}

std::string ffmpegErrorText(int errorCode) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(errorCode, text, sizeof text) < 0) return "FFmpeg error " + std::to_string(errorCode);
    return text;
}

// The demuxers of the containers the program writes (MP4, QuickTime, M4A) and imports (those plus
// Matroska, WebM, AVI and plain audio files). Playlists, concat lists, image sequences and every
// other demuxer that opens further files are left out: a file inside a package opens nothing but
// itself, whatever its name says.
const char* const kMediaFormatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,wav,mp3,ogg,flac,aac";

AvInputPtr openMediaInput(const std::filesystem::path& file, const MediaInputLimits& limits) {
    routeFFmpegLog();
    std::error_code error;
    // A fifo or a device would block or never end; only regular files are movies.
    if (!std::filesystem::is_regular_file(file, error)) {
        throw MediaError(MediaError::Reason::cannotOpen, "not a regular file: " + file.string());
    }

    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", limits.formats ? limits.formats : kMediaFormatWhitelist, 0);
    if (limits.probeBytes > 0) {
        av_dict_set_int(&rawOptions, "probesize", limits.probeBytes, 0);
        av_dict_set_int(&rawOptions, "formatprobesize", limits.probeBytes, 0);
    }
    AvDictionaryPtr options(rawOptions);

    // The explicit "file:" prefix keeps a colon in the name from being read as a protocol.
    const std::string url = "file:" + std::filesystem::absolute(file, error).string();
    AVFormatContext* rawContext = nullptr;
    rawOptions = options.release();
    const int opened = avformat_open_input(&rawContext, url.c_str(), nullptr, &rawOptions);
    options.reset(rawOptions);
    if (opened < 0) {
        // EINVAL: the contents are of a format outside the whitelist.
        const auto reason = (opened == AVERROR_INVALIDDATA || opened == AVERROR(EINVAL))
                                ? MediaError::Reason::notAMovie
                                : MediaError::Reason::cannotOpen;
        throw MediaError(reason, "cannot open " + file.string() + ": " + ffmpegErrorText(opened));
    }
    AvInputPtr context(rawContext);
    const int found = avformat_find_stream_info(context.get(), nullptr);
    if (found < 0) {
        throw MediaError(MediaError::Reason::notAMovie,
                         "cannot read the streams of " + file.string() + ": " + ffmpegErrorText(found));
    }
    return context;
}

}  // namespace vorlane
