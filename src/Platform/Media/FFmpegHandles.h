#pragma once

// One owning type per FFmpeg handle. Only code inside Platform/ includes this header; the types it
// names are forward-declared so that including it pulls in no FFmpeg header.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVDictionary;
struct SwsContext;

namespace vorlane {

// A demuxer opened with avformat_open_input (closed with avformat_close_input).
struct AvInputDeleter {
    void operator()(AVFormatContext* context) const noexcept;
};
using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputDeleter>;

struct AvCodecContextDeleter {
    void operator()(AVCodecContext* context) const noexcept;
};
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;

struct AvFrameDeleter {
    void operator()(AVFrame* frame) const noexcept;
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;

struct AvPacketDeleter {
    void operator()(AVPacket* packet) const noexcept;
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;

struct AvDictionaryDeleter {
    void operator()(AVDictionary* dictionary) const noexcept;
};
using AvDictionaryPtr = std::unique_ptr<AVDictionary, AvDictionaryDeleter>;

struct SwsContextDeleter {
    void operator()(SwsContext* context) const noexcept;
};
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

// Empty frame and packet; throw std::bad_alloc when FFmpeg cannot allocate.
AvFramePtr makeAvFrame();
AvPacketPtr makeAvPacket();
// A new reference to the same buffers as `frame` (no pixel copy).
AvFramePtr referenceAvFrame(const AVFrame& frame);

// FFmpeg's text for an error code, for logs.
std::string ffmpegErrorText(int errorCode);

// Opens a local file for demuxing with only the file protocol and the demuxers of the program's
// own containers allowed, so that nothing inside the file can make FFmpeg reach another protocol or
// another file (a playlist or concat list given a movie's name), and reads its stream information. The path must
// name a regular file (links are followed: the user chose it). Throws MediaError (cannotOpen or
// notAMovie). `formats` narrows the demuxers further (FFmpeg's comma-separated names) and
// `probeBytes` caps how much is read to recognise the format and its streams (0: FFmpeg's own).
struct MediaInputLimits {
    const char* formats = nullptr;
    int64_t probeBytes = 0;
};
AvInputPtr openMediaInput(const std::filesystem::path& file, const MediaInputLimits& limits = {});

}  // namespace vorlane
