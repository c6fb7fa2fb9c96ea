#pragma once

// The encoders of an export: a video file (H.264 or HEVC in MPEG-4, ProRes 422 or 4444 in a QuickTime
// movie) and an animated GIF, fed the program's premultiplied RGBA frames in output order.

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/ImageOps.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

struct AVFrame;

namespace vorlane {

class DecodedVideoFrame;

struct ExportVideoFormat {
    enum class Codec { h264, hevc, proRes422, proRes4444 };
    // The colour the stream is tagged with and converted by: none names no primaries or transfer,
    // but the stream still declares the BT.709 matrix it is converted with (a decoder left to guess
    // takes BT.601, as FFmpeg's does, and shifts every colour).
    enum class ColorTags { none, bt709, displayP3, bt2020 };

    Codec codec = Codec::h264;
    int width = 0;    // of the frames handed in; see encodedWidth
    int height = 0;
    double frameRate = 30;       // output frames per second
    int64_t bitRate = 0;         // bits per second for H.264 and HEVC; ProRes has its own
    ColorTags colorTags = ColorTags::none;
    // The x264/x265 speed preset; empty: the codec's own choice (defaultPreset).
    std::string preset;
    // A soundtrack beside the picture: AAC, 48 kHz stereo, 128 kbit/s, fed through appendAudio.
    bool audioTrack = false;

    // The size the stream has. The 4:2:0 and 4:2:2 codecs need even sizes: one column or row is
    // dropped, never stretched. ProRes 4444 keeps the size asked for.
    int encodedWidth() const;
    int encodedHeight() const;

    // The fastest x264/x265 preset whose quality at the export's bit rates stays within a small
    // margin of `medium` (chosen by bench/Export's preset benchmark); empty for ProRes.
    static const char* defaultPreset(Codec codec);
    // `preset`, or the codec's default when it is empty.
    std::string effectivePreset() const { return preset.empty() ? defaultPreset(codec) : preset; }
};

// A frame in the encoder's pixel format at the stream's size, its planes from a pool that takes
// them back once the encoder lets go of them. Made on any thread by an ExportFrameConverter and
// handed to ExportVideoEncoder::append in output order. Moved, never copied.
class EncoderFrame {
public:
    EncoderFrame() = default;
    EncoderFrame(EncoderFrame&& other) noexcept : m_frame(other.m_frame) { other.m_frame = nullptr; }
    EncoderFrame& operator=(EncoderFrame&& other) noexcept;
    EncoderFrame(const EncoderFrame&) = delete;
    EncoderFrame& operator=(const EncoderFrame&) = delete;
    ~EncoderFrame();
    bool empty() const { return m_frame == nullptr; }
    // Another reference to the same planes (to feed one picture again), not a copy.
    EncoderFrame share() const;
    // Whether both hold the same picture: equal sizes and formats, and equal samples in every plane
    // (the padding at the rows' ends aside).
    bool hasSamePixels(const EncoderFrame& other) const;
    // The peak signal-to-noise ratio of this picture against `other` of the same size and format, dB,
    // over the samples of every plane (the peak of the format's bit depth); infinite for the same
    // samples, 0 for pictures that cannot be compared.
    double psnr(const EncoderFrame& other) const;
    const AVFrame& avFrame() const { return *m_frame; }   // for Platform code; not empty

private:
    friend class ExportFrameConverter;
    friend class ExportVideoEncoder;
    AVFrame* m_frame = nullptr;
};

// Turns composed frames (premultiplied RGBA at the format's size) into the encoder's pixel format:
// the stream's matrix set explicitly, full-range input to limited-range output, straight alpha for
// ProRes 4444, an odd column or row dropped. One converter per thread; several may serve one
// encoder, so that frames are converted side by side and beside the encoding. Not thread-safe.
class ExportFrameConverter {
public:
    // Throws MediaError(encodeFailed) for a size or rate that cannot be encoded.
    explicit ExportFrameConverter(const ExportVideoFormat& format);
    ~ExportFrameConverter();
    ExportFrameConverter(const ExportFrameConverter&) = delete;
    ExportFrameConverter& operator=(const ExportFrameConverter&) = delete;

    // Another converter of the same format, for another thread, whose frames come from the same
    // pools as this one's: the frames in flight share one set of buffers, however many threads
    // convert. Either may outlive the other.
    std::unique_ptr<ExportFrameConverter> sibling() const;

    // Throws MediaError(encodeFailed) for a frame of another size.
    EncoderFrame convert(const Image& frame);
    // A frame where only the pixels inside `areas` of `frame` may differ from the picture `earlier`
    // was converted from: a fresh frame holding a copy of `earlier`'s planes, with those rectangles,
    // widened to the chroma grid, converted from `frame`. Equal to convert(frame), sample for sample,
    // at a fraction of the cost when the rectangles are small. `earlier` must come from this
    // converter or a sibling; it is left as it is (the encoder may still hold it). Throws
    // MediaError(encodeFailed) for a frame of another size or a foreign `earlier`.
    EncoderFrame convertChanged(const Image& frame, const EncoderFrame& earlier, std::span<const PixelRect> areas);

    // Whether a decoded frame can become this encoder's frame as it is (see convertOver): 8-bit
    // 4:2:0 at the stream's size, upright, limited range, and read with the stream's matrix (the
    // stream's BT.709 for a frame that declares BT.709 or nothing, as the decoder's conversion
    // reads it).
    bool takesAsDecoded(const DecodedVideoFrame& frame) const;
    // A frame holding a copy of `source`'s planes, with `overlays` (premultiplied RGBA at the
    // format's size, transparent outside `areas`) laid over it inside `areas`: there, widened to the
    // chroma grid, the source's pixels are read as RGBA, the overlays composed over them and the
    // result converted. The pictures equal decoding to RGBA, drawing the overlays and converting
    // the whole frame, within the rounding of the two conversions; everywhere else the samples are
    // the source's own. `overlays` is left transparent again. `source` must pass takesAsDecoded;
    // throws MediaError(encodeFailed) otherwise.
    EncoderFrame convertOver(const DecodedVideoFrame& source, Image& overlays, std::span<const PixelRect> areas);

private:
    struct State;
    explicit ExportFrameConverter(std::unique_ptr<State> state);
    EncoderFrame blankFrame() const;   // planes from the pools, contents undefined
    std::unique_ptr<State> m_state;
};

// Writes one video file. Frames must come in output order, one per output frame; frame i is shown
// from i / frameRate for 1 / frameRate. Not thread-safe; the encoder's own threads work inside.
class ExportVideoEncoder {
public:
    // Opens the muxer on `file` (which must exist, empty: the caller creates it) and the encoder.
    // Throws MediaError(cannotWrite) with FFmpeg's reason.
    ExportVideoEncoder(const std::filesystem::path& file, const ExportVideoFormat& format);
    ~ExportVideoEncoder();
    ExportVideoEncoder(const ExportVideoEncoder&) = delete;
    ExportVideoEncoder& operator=(const ExportVideoEncoder&) = delete;

    // Converts the frame on this thread, then encodes it.
    void append(const Image& frame);
    // A frame converted beforehand, for this encoder's format.
    void append(EncoderFrame frame);
    // Drains the encoder (and the soundtrack's, when it was not finished) and writes the file's
    // index. Throws MediaError(cannotWrite).
    void finish();
    int64_t framesWritten() const;
    const ExportVideoFormat& format() const;

    // The soundtrack, from one other thread while frames are appended: interleaved stereo at
    // kAudioRate, its first frame at time zero. Waits while the sound is more than a second ahead of
    // the frames appended, so that the file keeps sound and picture interleaved; returns false,
    // having written nothing, when `stop` was requested during that wait. Throws MediaError.
    static constexpr int kAudioRate = 48000;
    static constexpr int kAudioChannels = 2;
    bool appendAudio(std::span<const float> interleaved, std::stop_token stop = {});
    // Encodes the rest of the soundtrack; the track ends at the last frame handed in.
    void finishAudio();
    int64_t audioFramesWritten() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

struct ExportGifFormat {
    int width = 0;
    int height = 0;
    int frameRate = 15;   // frames per second
    int loopCount = 0;    // 0 repeats without end
    int paletteThreads = 0;   // threads mapping frames to palettes; 0: half the cores
};

// Writes one animated GIF: a palette made for each scene and reused while the colours on screen barely
// change (palettegen and ordered dithering, on several threads; see GifPaletteStage), a transparent colour
// where frames have alpha, delays in hundredths of a second rounded cumulatively so that they average
// exactly to the frame rate. Frames are encoded in the order they were appended.
class GifFileEncoder {
public:
    GifFileEncoder(const std::filesystem::path& file, const ExportGifFormat& format);
    ~GifFileEncoder();
    GifFileEncoder(const GifFileEncoder&) = delete;
    GifFileEncoder& operator=(const GifFileEncoder&) = delete;

    // Keeps a reference to the frame's pixels until its colours are mapped; throws MediaError.
    void append(const Image& frame);
    void finish();
    int64_t framesWritten() const;
    int64_t palettesMade() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
