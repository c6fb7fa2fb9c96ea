#include "Platform/Log.h"

#include "Platform/AtomicFile.h"
#include "Platform/StandardFolders.h"

#include <QLoggingCategory>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <span>
#include <thread>

namespace vorlane {

namespace fs = std::filesystem;

std::string_view logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    }
    return "info";
}

FormatArgument logformat::qStringArgument(const QString& text) { return FormatArgument(text.toStdString()); }

namespace {

constexpr std::size_t kMaxQueuedEntries = 10'000;
constexpr std::uintmax_t kMaxSessionFileBytes = 64ull << 20;
constexpr std::size_t kSessionFilesKept = 10;   // this launch's and the nine before it
constexpr std::string_view kFilePrefix = "vorlane-";
constexpr std::string_view kFileSuffix = ".log";

struct PendingEntry {
    std::chrono::system_clock::time_point time;
    LogLevel level = LogLevel::info;
    const QLoggingCategory* category = nullptr;
    std::string message;
};

std::string formatTime(std::chrono::system_clock::time_point time) {
    const auto sinceEpoch = time.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm utc {};
    ::gmtime_r(&whole, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buffer;
}

// One entry is one line: time, level, category and message separated by tabs; a backslash,
// tab, carriage return or line feed inside the message is written as an escape.
void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
}

std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (text[++i]) {
        case 't': out.push_back('\t'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        default: out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<LogEntry> parseLine(std::string_view line) {
    std::string_view fields[4];
    for (int f = 0; f < 3; ++f) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        fields[f] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[3] = line;
    LogEntry entry;
    entry.time = std::string(fields[0]);
    bool known = false;
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error})
        if (logLevelName(level) == fields[1]) {
            entry.level = level;
            known = true;
        }
    if (!known) return std::nullopt;
    entry.category = std::string(fields[2]);
    entry.message = unescaped(fields[3]);
    return entry;
}

void forwardToQt(const PendingEntry& entry) {
    const QLoggingCategory& category = *entry.category;
    const QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    const char* text = entry.message.c_str();
    switch (entry.level) {
    case LogLevel::debug: logger.debug(category, "%s", text); break;
    case LogLevel::info: logger.info(category, "%s", text); break;
    case LogLevel::warning: logger.warning(category, "%s", text); break;
    case LogLevel::error: logger.critical(category, "%s", text); break;
    }
}

const QLoggingCategory& sessionLogCategory() {
    static const QLoggingCategory* const category = new QLoggingCategory("vorlane.log", QtInfoMsg);
    return *category;
}

// Keeps the newest session files; a folder listing that fails leaves everything in place.
void pruneOldSessionFiles(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(kFilePrefix) && name.ends_with(kFileSuffix) && it->is_regular_file(error))
            files.push_back(it->path());
    }
    if (files.size() <= kSessionFilesKept) return;
    std::sort(files.begin(), files.end());   // names start with the launch time
    for (std::size_t i = 0; i + kSessionFilesKept < files.size(); ++i) fs::remove(files[i], error);
}

// The queue and the writer thread behind every Logger. Created on first use and never destroyed;
// at exit the writer drains the queue and stops, and later entries are written directly.
class SessionLog {
public:
    static SessionLog& instance() {
        static SessionLog* const log = [] {
            // Qt's message pattern is created on its first use and destroyed at exit in reverse order of
            // creation: create it before registering the stop, so that the writer thread is joined before
            // the pattern it formats with goes away.
            qFormatLogMessage(QtInfoMsg, QMessageLogContext(), QString());
            auto* created = new SessionLog();
            std::atexit([] { instance().stop(); });
            return created;
        }();
        return *log;
    }

    const std::optional<fs::path>& path() const { return m_path; }

    void append(PendingEntry entry) noexcept {
        try {
            std::unique_lock lock(m_mutex);
            if (m_stopped) {
                writeBatch(std::span(&entry, 1));
                return;
            }
            if (m_queue.size() >= kMaxQueuedEntries) {
                ++m_dropped;
                return;
            }
            m_queue.push_back(std::move(entry));
            ++m_enqueued;
            lock.unlock();
            m_wake.notify_one();
        } catch (...) {
            // Out of memory while logging: the entry is lost, the caller carries on.
        }
    }

    // Waits until everything queued before the call has been written, or the timeout passes.
    void flush(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        const uint64_t target = m_enqueued;
        m_written_cv.wait_for(lock, timeout, [&] { return m_stopped || m_written >= target; });
    }

private:
    SessionLog() {
        openFile();
        m_writer = std::thread([this] { run(); });
    }

    void openFile() {
        const auto now = std::chrono::system_clock::now();
        const std::time_t whole = std::chrono::system_clock::to_time_t(now);
        std::tm utc {};
        ::gmtime_r(&whole, &utc);
        char name[160];
        std::snprintf(name, sizeof name, "%.*s%04d%02d%02d-%02d%02d%02d-%ld%.*s", static_cast<int>(kFilePrefix.size()),
                      kFilePrefix.data(), utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                      utc.tm_sec, static_cast<long>(::getpid()), static_cast<int>(kFileSuffix.size()),
                      kFileSuffix.data());
        for (int attempt = 0; attempt < 2 && m_fd < 0; ++attempt) {
            try {
                const fs::path base =
                    attempt == 0 ? StandardFolders::applicationSupport() : StandardFolders::privateUserFolder();
                StandardFolders::createPrivateFolders(base);
                const fs::path folder = base / "Logs";
                if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FileAccessError(folder, "create", errno);
                StandardFolders::requirePrivateFolder(folder);
                const fs::path file = folder / name;
                m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
                if (m_fd < 0) throw FileAccessError(file, "create", errno);
                ::fchmod(m_fd, 0600);   // whatever the umask
                m_path = file;
                pruneOldSessionFiles(folder);
            } catch (const std::exception& failure) {
                qCWarning(sessionLogCategory, "No session log file: %s", failure.what());
            }
        }
    }

    void run() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [&] { return !m_queue.empty() || m_dropped > 0 || m_stopping; });
            if (m_queue.empty() && m_dropped == 0 && m_stopping) break;
            std::deque<PendingEntry> batch;
            batch.swap(m_queue);
            const std::size_t dropped = std::exchange(m_dropped, 0);
            lock.unlock();
            if (dropped > 0) {
                PendingEntry note{std::chrono::system_clock::now(), LogLevel::warning, &sessionLogCategory(),
                                  std::to_string(dropped) + " log messages dropped: the log could not keep up"};
                batch.push_front(std::move(note));
            }
            writeBatch(batch);
            lock.lock();
            m_written += batch.size() - (dropped > 0 ? 1 : 0);
            m_written_cv.notify_all();
        }
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_writer.joinable()) m_writer.join();
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_written_cv.notify_all();
    }

    // Writer thread, or the caller's thread under the lock once the writer has stopped.
    template <class Entries> void writeBatch(const Entries& entries) {
        std::string text;
        for (const PendingEntry& entry : entries) {
            forwardToQt(entry);
            if (m_fd < 0) continue;
            text += formatTime(entry.time);
            text += '\t';
            text += logLevelName(entry.level);
            text += '\t';
            text += entry.category->categoryName();
            text += '\t';
            appendEscaped(text, entry.message);
            text += '\n';
        }
        if (m_fd < 0 || text.empty()) return;
        if (m_fileBytes + text.size() > kMaxSessionFileBytes) {
            // Full: one last line says so, then the file stays as it is for this launch.
            text = formatTime(std::chrono::system_clock::now()) + "\twarning\tvorlane.log\tThe session log is full\n";
            writeAll(text);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        writeAll(text);
    }

    void writeAll(std::string_view text) {
        while (!text.empty()) {
            const ssize_t written = ::write(m_fd, text.data(), text.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;   // a full disk loses log lines, nothing else
            m_fileBytes += static_cast<std::uintmax_t>(written);
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written_cv;
    std::deque<PendingEntry> m_queue;     // guarded by m_mutex
    std::size_t m_dropped = 0;            // guarded by m_mutex
    uint64_t m_enqueued = 0;              // guarded by m_mutex
    uint64_t m_written = 0;               // guarded by m_mutex
    bool m_stopping = false;              // guarded by m_mutex
    bool m_stopped = false;               // guarded by m_mutex; the writer has finished
    int m_fd = -1;                        // writer thread (or under the lock once stopped)
    std::uintmax_t m_fileBytes = 0;       // same as m_fd
    std::optional<fs::path> m_path;       // set before the writer starts, then constant
    std::thread m_writer;
};

}  // namespace

Logger::Logger(const char* categoryName) : m_category(new QLoggingCategory(categoryName, QtInfoMsg)) {}

bool Logger::isEnabled(LogLevel level) const {
    switch (level) {
    case LogLevel::debug: return m_category->isDebugEnabled();
    case LogLevel::info: return m_category->isInfoEnabled();
    case LogLevel::warning: return m_category->isWarningEnabled();
    case LogLevel::error: return m_category->isCriticalEnabled();
    }
    return false;
}

void Logger::write(LogLevel level, std::string_view format, std::initializer_list<FormatArgument> arguments) const noexcept {
    try {
        PendingEntry entry;
        entry.time = std::chrono::system_clock::now();
        entry.level = level;
        entry.category = m_category;
        const std::span<const FormatArgument> list(arguments.begin(), arguments.size());
        if (auto text = L10n::formatChecked(format, list, std::string_view("."))) {
            entry.message = std::move(*text);
        } else {
            // Cannot happen for a format that compiled; keep the values rather than lose them.
            entry.message = std::string(format) + " [unformatted]";
        }
        SessionLog::instance().append(std::move(entry));
    } catch (...) {
        // Logging never fails loudly.
    }
}

namespace Log {

const Logger& recording() {
    static const Logger logger("vorlane.recording");
    return logger;
}
const Logger& capture() {
    static const Logger logger("vorlane.capture");
    return logger;
}
const Logger& tracking() {
    static const Logger logger("vorlane.tracking");
    return logger;
}
const Logger& exporting() {
    static const Logger logger("vorlane.export");
    return logger;
}
const Logger& generator() {
    static const Logger logger("vorlane.generator");
    return logger;
}
const Logger& project() {
    static const Logger logger("vorlane.project");
    return logger;
}
const Logger& ui() {
    static const Logger logger("vorlane.ui");
    return logger;
}
const Logger& permissions() {
    static const Logger logger("vorlane.permissions");
    return logger;
}
const Logger& media() {
    static const Logger logger("vorlane.media");
    return logger;
}

std::optional<fs::path> sessionLogPath() { return SessionLog::instance().path(); }

std::optional<std::vector<LogEntry>> readSessionEntries(std::size_t limit) {
    SessionLog& log = SessionLog::instance();
    log.flush(std::chrono::seconds(5));
    if (!log.path()) return std::nullopt;
    const int fd = ::open(log.path()->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Blocks from the end until they hold `limit` whole entries or the file's start. A line that is
    // still being written (no line feed yet) is left out.
    constexpr std::size_t kBlock = 256 * 1024;
    const auto fileSize = static_cast<std::size_t>(std::min<uintmax_t>(info.st_size, kMaxSessionFileBytes + 4096));
    std::size_t start = fileSize;
    std::string carry;                 // the start of the earliest line read, not yet whole
    std::deque<LogEntry> entries;      // oldest first
    bool failed = false;
    bool firstBlock = true;
    while (start > 0 && entries.size() < limit) {
        const std::size_t begin = start > kBlock ? start - kBlock : 0;
        std::string text(start - begin, '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(begin + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        if (done < text.size()) {
            failed = true;
            break;
        }
        text += carry;
        std::string_view rest(text);
        if (firstBlock) {
            // A line still being written (no line feed yet) is left out.
            const std::size_t lastEnd = rest.rfind('\n');
            rest = lastEnd == std::string_view::npos ? std::string_view() : rest.substr(0, lastEnd + 1);
            firstBlock = false;
        }
        start = begin;
        std::size_t firstWhole = 0;
        if (start > 0) {   // the first line is whole only at the file's start
            const std::size_t firstEnd = rest.find('\n');
            firstWhole = firstEnd == std::string_view::npos ? rest.size() : firstEnd + 1;
        }
        carry = std::string(rest.substr(0, firstWhole));
        std::vector<LogEntry> block;
        for (std::string_view lines = rest.substr(firstWhole); !lines.empty();) {
            const std::size_t end = lines.find('\n');
            if (end == std::string_view::npos) break;
            if (auto entry = parseLine(lines.substr(0, end))) block.push_back(std::move(*entry));
            lines.remove_prefix(end + 1);
        }
        entries.insert(entries.begin(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    }
    ::close(fd);
    if (failed) return std::nullopt;
    const std::size_t skipped = entries.size() > limit ? entries.size() - limit : 0;
    return std::vector<LogEntry>(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(skipped)),
                                 std::make_move_iterator(entries.end()));
}

std::vector<LogEntry> readSessionEntries() {
    SessionLog& log = SessionLog::instance();
    log.flush(std::chrono::seconds(5));
    std::vector<LogEntry> entries;
    if (!log.path()) return entries;
    std::string text;
    try {
        text = readFileLimited(*log.path(), kMaxSessionFileBytes + 4096);
    } catch (const std::exception&) {
        return entries;   // removed or replaced behind our back: nothing to read
    }
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) break;   // a line still being written
        if (auto entry = parseLine(rest.substr(0, end))) entries.push_back(std::move(*entry));
        rest.remove_prefix(end + 1);
    }
    return entries;
}

}  // namespace Log

}  // namespace vorlane
