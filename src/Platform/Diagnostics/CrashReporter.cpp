#include "Platform/Diagnostics/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace vorlane::CrashReporter {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kAlternateStackBytes = 256 * 1024;
constexpr int kMaxFrames = 128;

// Prepared at installation; read by the handler only.
char g_folder[PATH_MAX];
char g_program[PATH_MAX];
char g_version[256];
std::atomic<bool> g_handling{false};

// A text being put together without allocating.
class Line {
public:
    Line& add(const char* text) {
        while (*text && m_length + 1 < sizeof m_text) m_text[m_length++] = *text++;
        m_text[m_length] = '\0';
        return *this;
    }
    Line& number(uint64_t value, unsigned width = 1, unsigned base = 10) {
        char digits[24];
        unsigned count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value > 0 && count < sizeof digits);
        while (count < width && count < sizeof digits) digits[count++] = '0';
        while (count > 0 && m_length + 1 < sizeof m_text) m_text[m_length++] = digits[--count];
        m_text[m_length] = '\0';
        return *this;
    }
    const char* text() const { return m_text; }
    std::size_t length() const { return m_length; }

private:
    char m_text[PATH_MAX + 256] = {};
    std::size_t m_length = 0;
};

void writeAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}
void writeLine(int fd, const Line& line) { writeAll(fd, line.text(), line.length()); }

struct CivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Seconds since 1970 to a UTC date, by arithmetic alone (gmtime_r is not async-signal-safe).
CivilTime civilFromSeconds(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Howard Hinnant's civil_from_days.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60),
            static_cast<unsigned>(rest % 60)};
}

const char* signalName(int number) {
    switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    }
    return "signal";
}

// A new report file in the folder: "Tessary-2026-01-02-030405Z.crash", or with the process id
// added when another crash took that second's name.
int createReport(const CivilTime& time) {
    Line path;
    path.add(g_folder).add("/").add(kReportPrefix.data()).add("-");
    path.number(static_cast<uint64_t>(time.year), 4).add("-").number(time.month, 2).add("-").number(time.day, 2);
    path.add("-").number(time.hour, 2).number(time.minute, 2).number(time.second, 2).add("Z");
    Line unique = path;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.add(kReportExtension.data()).text(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        unique.add("-").number(static_cast<uint64_t>(::getpid())).add(kReportExtension.data());
        fd = ::open(unique.text(), flags, 0600);
    }
    return fd;
}

void writeReport(int number, const siginfo_t* info) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime time = civilFromSeconds(now.tv_sec);
    const int fd = createReport(time);
    if (fd < 0) return;

    Line header;
    header.add("Tessary crash report\n");
    header.add("Date: ").number(static_cast<uint64_t>(time.year), 4).add("-").number(time.month, 2).add("-");
    header.number(time.day, 2).add("T").number(time.hour, 2).add(":").number(time.minute, 2).add(":");
    header.number(time.second, 2).add("Z\n");
    writeLine(fd, header);
    Line program;
    program.add("Process: ").add(g_program).add(" [").number(static_cast<uint64_t>(::getpid())).add("]\n");
    writeLine(fd, program);
    Line version;
    version.add("Version: ").add(g_version).add("\n");
    writeLine(fd, version);
    Line signal;
    signal.add("Signal: ").add(signalName(number)).add(" (").number(static_cast<uint64_t>(number)).add(")");
    if (info) {
        signal.add(", code ");
        if (info->si_code < 0) signal.add("-");
        signal.number(static_cast<uint64_t>(info->si_code < 0 ? -static_cast<int64_t>(info->si_code) : info->si_code));
        if (number != SIGABRT)
            signal.add(", address 0x").number(reinterpret_cast<uintptr_t>(info->si_addr), 1, 16);
    }
    signal.add("\n\nBacktrace of the crashing thread:\n");
    writeLine(fd, signal);

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);   // writes straight to the file, allocates nothing
    ::fsync(fd);
    ::close(fd);
}

void handleFatalSignal(int number, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // One report per process: a second thread that crashes meanwhile only ends the process.
    if (!g_handling.exchange(true)) writeReport(number, info);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(number, &standard, nullptr);
    errno = savedErrno;
    // Delivered at once (the handler runs with SA_NODEFER); a fault that is not raised again by this
    // comes back when the faulting instruction runs again, now with the default action.
    ::raise(number);
}

bool copyInto(char* buffer, std::size_t size, std::string_view text) {
    if (text.size() + 1 > size) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

}  // namespace

bool install(const std::filesystem::path& folder, std::string_view version) {
    char folderText[sizeof g_folder];
    // Room for "/Tessary-YYYY-MM-DD-HHMMSSZ-<pid>.crash" after the folder.
    if (!copyInto(folderText, sizeof folderText - 64, folder.string())) return false;

    static void* alternateStack = nullptr;
    if (!alternateStack) {
        void* memory = ::mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return false;
        stack_t stack {};
        stack.ss_sp = memory;
        stack.ss_size = kAlternateStackBytes;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, kAlternateStackBytes);
            return false;
        }
        alternateStack = memory;
    }

    // backtrace() loads the unwinder on its first call, which allocates: never let that happen first
    // inside the handler.
    void* frames[4];
    ::backtrace(frames, 4);

    std::memcpy(g_folder, folderText, sizeof folderText);
    const ssize_t length = ::readlink("/proc/self/exe", g_program, sizeof g_program - 1);
    g_program[length > 0 ? length : 0] = '\0';
    if (length <= 0) copyInto(g_program, sizeof g_program, "unknown");
    if (!copyInto(g_version, sizeof g_version, version)) copyInto(g_version, sizeof g_version, version.substr(0, 200));

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        if (::sigaction(number, &action, nullptr) != 0) return false;
    return true;
}

}  // namespace vorlane::CrashReporter
