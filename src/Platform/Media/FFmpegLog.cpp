#include "Platform/Media/FFmpegLog.h"

#include "Platform/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane {

namespace {

constexpr std::size_t kMaxLineBytes = 4096;   // a longer line is cut and marked

std::optional<LogLevel> levelOf(int ffmpegLevel) {
    if (ffmpegLevel <= AV_LOG_QUIET) return std::nullopt;
    if (ffmpegLevel <= AV_LOG_ERROR) return LogLevel::error;
    if (ffmpegLevel <= AV_LOG_WARNING) return LogLevel::warning;
    if (ffmpegLevel <= AV_LOG_INFO) return LogLevel::info;
    if (ffmpegLevel <= AV_LOG_DEBUG) return LogLevel::debug;
    return std::nullopt;
}

// A line FFmpeg writes in several calls is put together per thread until its line feed.
struct PendingLine {
    std::string text;
    LogLevel level = LogLevel::info;
};

void writeLine(PendingLine& line) {
    // Control characters from a file's metadata stay out of the log.
    for (char& c : line.text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    const Logger& media = Log::media();
    switch (line.level) {
    case LogLevel::debug: media.debug("%s", line.text); break;
    case LogLevel::info: media.info("%s", line.text); break;
    case LogLevel::warning: media.warning("%s", line.text); break;
    case LogLevel::error: media.error("%s", line.text); break;
    }
    line.text.clear();
}

void logCallback(void* context, int ffmpegLevel, const char* format, va_list arguments) noexcept {
    try {
        const auto level = levelOf(ffmpegLevel);
        if (!level || !Log::media().isEnabled(*level)) return;
        thread_local PendingLine line;
        if (line.text.empty()) {
            line.level = *level;
            // The reporting component, e.g. "mov,mp4,m4a,3gp,3g2,mj2: ".
            const AVClass* avClass = context ? *static_cast<const AVClass* const*>(context) : nullptr;
            if (avClass && avClass->item_name) {
                const char* name = avClass->item_name(context);
                if (name && *name) line.text = std::string(name) + ": ";
            }
        }
        char piece[1024];
        va_list copy;
        va_copy(copy, arguments);
        const int length = std::vsnprintf(piece, sizeof piece, format, copy);
        va_end(copy);
        if (length < 0) return;
        line.text += piece;
        const bool finished = !line.text.empty() && line.text.back() == '\n';
        if (finished) line.text.pop_back();
        if (line.text.size() > kMaxLineBytes) {
            line.text.resize(kMaxLineBytes);
            line.text += " [cut]";
            writeLine(line);
        } else if (finished) {
            writeLine(line);
        }
    } catch (...) {
        // Logging never fails loudly.
    }
}

}  // namespace

void routeFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logCallback); });
}

}  // namespace vorlane
