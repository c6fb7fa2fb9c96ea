#pragma once

// The state of the inspector's "Remove filler sounds" row: idle, a run under way, or the last run's
// result line. It knows nothing of projects or audio: the editor hands it the run (perform) and
// "Restore all cuts" (restoreAll). The working state is the only guard against a second run.
//
// Main thread.

#include <QObject>

#include <functional>
#include <string>

namespace vorlane {

class FillerRemovalController : public QObject {
    Q_OBJECT

public:
    enum class Phase { finished, idle, working };
    struct State {
        Phase phase = Phase::idle;
        std::string text;   // finished: the run's result line, shown as it stands
        static State finished(std::string text) { return {Phase::finished, std::move(text)}; }
        bool operator==(const State&) const = default;
    };

    // Starts the run; `finished` is called once, on the main thread, with the result line.
    using Perform = std::function<void(std::function<void(std::string)> finished)>;

    FillerRemovalController(Perform perform, std::function<void()> restoreAll, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    void setState(State state);   // notifies on every assignment

    // Nothing while a run is under way or without a perform; otherwise working, then finished
    // with the run's line. Returns before the run ends.
    void run();
    // Puts every cut back and clears the result line (idle), even while a run is under way.
    void restoreAllCuts();

signals:
    void stateChanged();

private:
    Perform m_perform;
    std::function<void()> m_restoreAll;
    State m_state;
};

}  // namespace vorlane
