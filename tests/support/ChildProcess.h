#pragma once

// A program a test starts and ends by its process id: a session bus, a GTK dialog, a fixture
// window, a stand-in service. The one way the tests start a child process.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::testsupport {

class ChildProcess {
public:
    struct Options {
        // "NAME=value" sets a variable of the test's own environment, a bare "NAME" removes it.
        std::vector<std::string> environment;
        bool keepOutput = false;   // standard output read through readLine()/waitForExit(); else discarded
        int stopSignal = SIGTERM;  // sent when the value goes (after SIGCONT, in case the test stopped it)
    };

    // Starts `arguments` (the program first, looked up on PATH unless it has a slash). Standard
    // input and standard error lead to /dev/null. ok() tells whether it started.
    explicit ChildProcess(std::vector<std::string> arguments);
    ChildProcess(std::vector<std::string> arguments, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool ok() const { return m_pid > 0; }
    pid_t processId() const { return m_pid; }
    void signal(int signalNumber) const;

    // The next line the program printed, without its line end; none at the end of its output or
    // when no whole line came within `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Waits for the program to end and returns everything it printed that was not read yet; none
    // when it is still running after `timeout` (it keeps running then).
    std::optional<std::string> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    bool fill(int waitMs);   // reads what is there; false at the end of the output

    pid_t m_pid = -1;
    int m_output = -1;
    int m_stopSignal = SIGTERM;
    bool m_exited = false;
    std::string m_pending;   // read but not handed out yet
};

}  // namespace vorlane::testsupport
