#include "Core/VorlaneError.h"
#include "ViewModels/RunState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace vorlane {
namespace {

// Every way a run hands its end back, and what the screen shows of it.
TEST(RunState, AnOutcomeOrAnErrorBecomesWhatTheScreenShows) {
    using File = std::filesystem::path;
    const struct {
        const char* name;
        std::optional<Outcome<File>> outcome;
        std::exception_ptr error;
        RunState shown;
    } cases[] = {
        {"a value", Outcome<File>(File("/out/clip.mp4")), nullptr, RunState::idle()},
        {"Cancelled", Outcome<File>(Cancelled{}), nullptr, RunState::cancelled()},
        {"Cancelled thrown from deep inside the work", std::nullopt, std::make_exception_ptr(Cancelled{}),
         RunState::cancelled()},
        {"a program error: its user-facing words, not its log text", std::nullopt,
         std::make_exception_ptr(VorlaneError("The disk is full.", "ENOSPC writing /out/clip.mp4")),
         RunState::failed("The disk is full.")},
        {"another exception: its own text", std::nullopt, std::make_exception_ptr(std::runtime_error("bad reply")),
         RunState::failed("bad reply")},
        {"something that is no exception", std::nullopt, std::make_exception_ptr(42), RunState::failed("Unknown error")},
        {"an error beside an outcome wins", Outcome<File>(Cancelled{}), std::make_exception_ptr(std::runtime_error("late")),
         RunState::failed("late")},
        {"neither", std::nullopt, nullptr, RunState::failed("Unknown error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunState shown = RunState::ended(c.outcome, c.error);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shown.isFailed(), c.shown.kind == RunState::Kind::failed);
        EXPECT_EQ(shown.isCancelled(), c.shown.kind == RunState::Kind::cancelled);
        if (c.outcome && !c.error) {
            EXPECT_EQ(RunState::ended(*c.outcome), c.shown);
        }
        if (c.error) {
            EXPECT_EQ(RunState::ended(c.error), c.shown);
        }
    }
    EXPECT_EQ(RunState::ended(std::exception_ptr()), RunState::idle());
    EXPECT_NE(RunState::cancelled(), RunState::failed(""));
}

}  // namespace
}  // namespace vorlane
