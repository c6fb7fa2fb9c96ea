#pragma once

// The program's diagnostic log: nine fixed categories over QLoggingCategory, each message also
// kept in this launch's log file (mode 0600, in a private "Logs" folder of the application-support
// folder) so that a diagnostics export can read it back.
//
//   Log::project().error("Failed to load video metadata: %s", error);
//   Log::ui().info("Sources refreshed - displays: %ld, windows: %ld", displays, windows);
//
// Messages are fixed English format strings with the values passed beside them, never localized
// and never built from outside text. Placeholders are those of L10n: "%@"/"%s" take text (strings,
// QString, paths, exceptions by their what()), "%d"/"%ld" integers, "%f"/"%.1f"/"%g" decimals,
// "%%" a percent sign. A format whose placeholders don't match its arguments does not compile.
// Never pass secrets (keys, tokens, passwords): every entry can end up in a user's diagnostics.
//
// Every function here is thread-safe. Writing never waits for output: entries go to a bounded
// queue that one writer thread empties into the file and Qt's message handler; when the queue is
// full, entries are dropped and the number dropped is logged. Failures of the log itself are never
// reported to the caller.

#include "Core/FormatPlaceholders.h"
#include "Core/L10n.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QLoggingCategory;
class QString;

namespace vorlane {

enum class LogLevel { debug, info, warning, error };

// "debug", "info", "warning", "error".
std::string_view logLevelName(LogLevel level);

// One line of the session log as read back.
struct LogEntry {
    std::string time;       // UTC with milliseconds: "2026-12-16T04:33:17.123Z"
    LogLevel level = LogLevel::info;
    std::string category;   // "vorlane.project"
    std::string message;
    bool operator==(const LogEntry&) const = default;
};

namespace logformat {

enum class ArgumentKind { text, integer, decimal, unsupported };

template <class T> consteval ArgumentKind argumentKind() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, char>) return ArgumentKind::unsupported;
    else if constexpr (std::is_integral_v<U>) return ArgumentKind::integer;
    else if constexpr (std::is_floating_point_v<U>) return ArgumentKind::decimal;
    else if constexpr (std::is_convertible_v<const U&, std::string_view> || std::is_same_v<U, QString> ||
                       std::is_same_v<U, std::filesystem::path> || std::is_base_of_v<std::exception, U>)
        return ArgumentKind::text;
    else return ArgumentKind::unsupported;
}

template <class... Args> constexpr bool formatMatches(std::string_view format) {
    constexpr std::array<ArgumentKind, sizeof...(Args)> kinds{argumentKind<Args>()...};
    constexpr placeholders::Kind text = placeholders::Kind::text, integer = placeholders::Kind::integer,
                                 decimal = placeholders::Kind::decimal;
    std::array<const placeholders::Kind*, sizeof...(Args) + 1> mapped{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
        case ArgumentKind::text: mapped[i] = &text; break;
        case ArgumentKind::integer: mapped[i] = &integer; break;
        case ArgumentKind::decimal: mapped[i] = &decimal; break;
        case ArgumentKind::unsupported: mapped[i] = nullptr; break;
        }
    }
    return placeholders::match(format, mapped.data(), kinds.size());
}

FormatArgument qStringArgument(const QString& text);

template <class T> FormatArgument argument(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_base_of_v<std::exception, U>) return FormatArgument(std::string(value.what()));
    else if constexpr (std::is_same_v<U, QString>) return qStringArgument(value);
    else if constexpr (std::is_same_v<U, std::filesystem::path>) return FormatArgument(value.string());
    else if constexpr (std::is_array_v<U>) return FormatArgument(std::string_view(value));
    else return FormatArgument(value);
}

}  // namespace logformat

// A fixed format string checked against its arguments' types at compile time.
template <class... Args> class LogFormat {
public:
    template <class Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    consteval LogFormat(const Text& text) : m_text(text) {
        if (!logformat::formatMatches<Args...>(m_text)) throw "the log format does not match its arguments";
    }
    constexpr std::string_view text() const { return m_text; }

private:
    std::string_view m_text;
};

// One category of the log. Obtained from the Log functions; lives as long as the process.
class Logger {
public:
    explicit Logger(const char* categoryName);

    const QLoggingCategory& category() const { return *m_category; }
    bool isEnabled(LogLevel level) const;

    template <class... Args> void debug(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        if (isEnabled(LogLevel::debug)) write(LogLevel::debug, format.text(), {logformat::argument(args)...});
    }
    template <class... Args> void info(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        if (isEnabled(LogLevel::info)) write(LogLevel::info, format.text(), {logformat::argument(args)...});
    }
    template <class... Args> void warning(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        if (isEnabled(LogLevel::warning)) write(LogLevel::warning, format.text(), {logformat::argument(args)...});
    }
    template <class... Args> void error(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        if (isEnabled(LogLevel::error)) write(LogLevel::error, format.text(), {logformat::argument(args)...});
    }

private:
    void write(LogLevel level, std::string_view format, std::initializer_list<FormatArgument> arguments) const noexcept;

    QLoggingCategory* m_category;   // created once, never destroyed
};

namespace Log {

// Created on first use, once, from any thread. Debug messages are off unless enabled through Qt's
// logging rules (QT_LOGGING_RULES="vorlane.*.debug=true").
const Logger& recording();     // "vorlane.recording": the recording coordinator, session, video writer
const Logger& capture();       // "vorlane.capture": the screen-capture source
const Logger& tracking();      // "vorlane.tracking": the pointer and keystroke recorder
const Logger& exporting();     // "vorlane.export": export engines, render coordinator, export sheet
const Logger& generator();     // "vorlane.generator": the smart-generation driver
const Logger& project();       // "vorlane.project": project, package, preset and settings managers
const Logger& ui();            // "vorlane.ui": capture sources refresh, the global hot key
const Logger& permissions();   // "vorlane.permissions": waits for the screen-recording permission
const Logger& media();         // "vorlane.media": FFmpeg's own messages

// This launch's log file; nullopt when none could be created (messages then reach Qt only).
std::optional<std::filesystem::path> sessionLogPath();

// Every entry this launch has written so far, oldest first, after waiting (at most a few seconds)
// for the entries already queued to reach the file.
std::vector<LogEntry> readSessionEntries();

// The newest `limit` of them, oldest first, read from the end of the file (a full file is 64 MB);
// none when this launch has no log file or it cannot be read.
std::optional<std::vector<LogEntry>> readSessionEntries(std::size_t limit);

}  // namespace Log

}  // namespace vorlane
