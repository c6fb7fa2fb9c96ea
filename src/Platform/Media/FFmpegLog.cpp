#include "Platform/Media/FFmpegLog.h"

#include "Platform/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    std::string kind;   // the component and the format of the line's first piece
    LogLevel level = LogLevel::info;
};

void write(LogLevel level, const std::string& text) {
    const Logger& media = Log::media();
    switch (level) {
    case LogLevel::debug: media.debug("%s", text); break;
    case LogLevel::info: media.info("%s", text); break;
    case LogLevel::warning: media.warning("%s", text); break;
    case LogLevel::error: media.error("%s", text); break;
    }
}

// The messages seen while a summary is open: each kind once, with the number of its repeats.
struct Repeats {
    struct Seen {
        LogLevel level = LogLevel::info;
        std::string firstLine;
        long repeats = 0;
    };
    std::mutex mutex;
    int openSummaries = 0;
    std::map<std::string, Seen> seen;
    std::vector<std::string> order;   // kinds in the order they were first seen
};

Repeats& repeats() {
    static Repeats* const instance = new Repeats;   // outlives every thread that logs at exit
    return *instance;
}

// False when the line is a repeat to be counted, not written.
bool firstOfItsKind(const PendingLine& line) {
    Repeats& r = repeats();
    std::lock_guard lock(r.mutex);
    if (r.openSummaries == 0) return true;
    auto [entry, inserted] = r.seen.try_emplace(line.kind);
    if (inserted) {
        entry->second.level = line.level;
        entry->second.firstLine = line.text;
        r.order.push_back(line.kind);
        return true;
    }
    ++entry->second.repeats;
    return false;
}

void writeLine(PendingLine& line) {
    // Control characters from a file's metadata stay out of the log.
    for (char& c : line.text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (firstOfItsKind(line)) write(line.level, line.text);
    line.text.clear();
    line.kind.clear();
}

void logCallback(void* context, int ffmpegLevel, const char* format, va_list arguments) noexcept {
    try {
        const auto level = levelOf(ffmpegLevel);
        if (!level || !Log::media().isEnabled(*level)) return;
        thread_local PendingLine line;
        if (line.text.empty()) {
            line.level = *level;
            line.kind = format ? format : "";
            // The reporting component, e.g. "mov,mp4,m4a,3gp,3g2,mj2: ".
            const AVClass* avClass = context ? *static_cast<const AVClass* const*>(context) : nullptr;
            if (avClass && avClass->item_name) {
                const char* name = avClass->item_name(context);
                if (name && *name) line.text = std::string(name) + ": ";
            }
            line.kind.insert(0, line.text);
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

FFmpegLogRepeatSummary::FFmpegLogRepeatSummary(std::string what) : m_what(std::move(what)) {
    routeFFmpegLog();
    Repeats& r = repeats();
    std::lock_guard lock(r.mutex);
    ++r.openSummaries;
}

FFmpegLogRepeatSummary::~FFmpegLogRepeatSummary() {
    std::vector<Repeats::Seen> repeated;
    {
        Repeats& r = repeats();
        std::lock_guard lock(r.mutex);
        if (--r.openSummaries > 0) return;
        for (const std::string& kind : r.order)
            if (const Repeats::Seen& seen = r.seen[kind]; seen.repeats > 0) repeated.push_back(seen);
        r.seen.clear();
        r.order.clear();
    }
    try {
        for (const Repeats::Seen& seen : repeated)
            write(seen.level,
                  seen.firstLine + " (and " + std::to_string(seen.repeats) + " more like it during " + m_what + ")");
    } catch (...) {
        // Logging never fails loudly.
    }
}

}  // namespace vorlane
