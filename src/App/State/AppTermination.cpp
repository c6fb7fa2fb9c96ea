#include "App/State/AppTermination.h"

#include "App/State/AppState.h"
#include "Platform/Log.h"
#include "Platform/Process/TerminationSignals.h"
#include "ViewModels/EditorModel.h"
#include "ViewModels/EditorSession.h"

#include <QCoreApplication>
#include <QPointer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace vorlane {

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 50ms;
constexpr int kSavePolls = 200;   // a running save is waited for about 10 s

// Starts the handling of one signal; a slot cannot await.
void startTerminating(QPointer<AppTermination> termination, int signalNumber) {
    if (!termination) return;
    if (termination->isTerminating()) {
        Log::recording().warning("Signal %d arrived while finishing: exiting now", signalNumber);
        QCoreApplication::exit(0);
        return;
    }
    termination->terminate(signalNumber);
}

}  // namespace

AppTermination::AppTermination(AppState& state, TerminationSignals& termination, QObject* parent)
    : QObject(parent), m_state(state) {
    connect(&termination, &TerminationSignals::received, this,
            [self = QPointer<AppTermination>(this)](int signalNumber) { startTerminating(self, signalNumber); });
}

QCoro::Task<void> AppTermination::terminate(int signalNumber) {
    if (m_terminating) co_return;
    m_terminating = true;
    QPointer<AppTermination> self(this);
    Log::recording().info("Signal %d: finishing the take and the edits before exiting", signalNumber);
    try {
        auto take = finishTake();
        co_await take;
        if (!self) co_return;
        auto edits = saveEdits();
        co_await edits;
    } catch (const std::exception& failure) {
        Log::recording().error("Finishing before exit failed: %s", failure);
    }
    QCoreApplication::exit(0);
}

QCoro::Task<void> AppTermination::finishTake() {
    RecordingState& recording = m_state.recording();
    if (!recording.hasTake()) co_return;
    // The take's own stop finishes every writer; the program ends, so no project is made of it
    // now: its files stay where takes wait to become projects.
    auto stopping = recording.stopRecording();
    const std::optional<std::filesystem::path> video = co_await stopping;
    if (video) Log::recording().info("The take was finished before exit: %s", *video);
    else Log::recording().warning("The take was stopped before exit without a video");
}

QCoro::Task<void> AppTermination::saveEdits() {
    QPointer<AppTermination> self(this);
    EditorModel* editor = m_state.editorSession().editor();
    for (int poll = 0; editor && editor->isSaving() && poll < kSavePolls; ++poll) {
        auto pause = QCoro::sleepFor(kPoll);
        co_await pause;
        if (!self) co_return;
        editor = m_state.editorSession().editor();
    }
    if (!editor || !editor->hasUnsavedChanges()) co_return;

    struct Waiting {
        bool done = false;
        EditorModel::SaveOutcome outcome;
    };
    auto saving = std::make_shared<Waiting>();
    editor->saveProject([saving](EditorModel::SaveOutcome outcome) {
        saving->outcome = std::move(outcome);
        saving->done = true;
    });
    for (int poll = 0; !saving->done && poll < kSavePolls; ++poll) {
        auto pause = QCoro::sleepFor(kPoll);
        co_await pause;
        if (!self) co_return;
    }
    if (saving->done && !saving->outcome.error) co_return;

    // Not saved: the recovery draft keeps the edits for the next launch.
    Log::project().error("The project could not be saved before exit; writing its recovery draft");
    editor = m_state.editorSession().editor();
    if (!editor) co_return;
    auto drafting = std::make_shared<bool>(false);
    editor->writeRecoveryDraft([drafting](std::exception_ptr error) {
        if (error) Log::project().error("The recovery draft could not be written before exit");
        *drafting = true;
    });
    for (int poll = 0; !*drafting && poll < kSavePolls; ++poll) {
        auto pause = QCoro::sleepFor(kPoll);
        co_await pause;
        if (!self) co_return;
    }
}

}  // namespace vorlane
