#include "Models/CaptureTarget.h"

#include "Core/Json.h"
#include "Models/ClickType.h"
#include "Models/MouseDataSource.h"
#include "Models/MouseRecording.h"
#include "Models/NormalizedAppIdentifier.h"
#include "Models/UIElementInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace vorlane {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Kind = UIStateSample::ContextChange::Kind;

TEST(CaptureTarget, SizesAreWholePositivePoints) {
    const CaptureWindow window{7, {{10, 20}, {800.6, 600.9}}};
    EXPECT_EQ(CaptureTarget::window(window).width(), 800);
    EXPECT_EQ(CaptureTarget::window(window).height(), 600);
    EXPECT_EQ(CaptureTarget::region({{0, 0}, {-640.5, 480}}, {1, 1920, 1080}).width(), 640);
    EXPECT_EQ(CaptureTarget::display({1, 1512, 982}).height(), 982);
    EXPECT_FALSE(CaptureTarget::window({1, {{0, 0}, {INFINITY, 10}}}).isValid());
    EXPECT_TRUE(CaptureTarget::window(window).isValid());
}

TEST(CaptureTarget, IdsNameTheTarget) {
    const struct {
        CaptureTarget target;
        const char* id;
    } cases[] = {
        {CaptureTarget::display({1, 1920, 1080}), "display-1"},
        {CaptureTarget::window({42, {}}), "window-42"},
        {CaptureTarget::region({{0, 25}, {640, 360}}, {2, 1920, 1080}), "region-2-0.0-25.0-640.0-360.0"},
        {CaptureTarget::region({{-100, 0}, {640, 480}}, {3, 1920, 1080}), "region-3--100.0-0.0-640.0-480.0"},
        {CaptureTarget::region({{0.5, 0.1}, {100, 33.25}}, {4, 1, 1}), "region-4-0.5-0.1-100.0-33.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.target.id(), c.id);
}

TEST(CaptureTarget, EqualityAndHashFollowTheId) {
    const auto a = CaptureTarget::display({5, 1920, 1080});
    const auto b = CaptureTarget::display({5, 1280, 720});   // another snapshot of the same display
    const auto window = CaptureTarget::window({5, {{0, 0}, {1920, 1080}}});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, window);
    const std::unordered_set<CaptureTarget> set{a, b, window};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ClickType, JsonIsTheRawValue) {
    EXPECT_EQ(toJson(ClickType::right), "right");
    const Json left = "left";
    EXPECT_EQ(readClickType(JsonReader(left)), ClickType::left);
    for (const char* raw : {"Left", "middle", ""}) {
        const Json bad = raw;
        EXPECT_THAT([&] { readClickType(JsonReader(bad)); }, ThrowsMessage<JsonError>(HasSubstr("unknown value")));
    }
    const Json number = 1;
    EXPECT_THROW(readClickType(JsonReader(number)), JsonError);
}

TEST(UIElementInfoJson, OptionalKeysAreLeftOutAndReadAsAbsent) {
    const UIElementInfo bare{"AXButton", std::nullopt, {{10, 20}, {30, 40}}, std::nullopt, true, std::nullopt};
    const Json written = toJson(bare);
    EXPECT_EQ(written, Json::parse(R"({"role":"AXButton","frame":[[10,20],[30,40]],"isClickable":true})"));
    EXPECT_EQ(readUIElementInfo(JsonReader(written)), bare);

    const UIElementInfo full{"AXTextField", "AXSearchField", {{1, 2}, {3, 4}}, "Search", false, "Files"};
    EXPECT_EQ(readUIElementInfo(JsonReader(toJson(full))), full);

    const Json nulls = Json::parse(R"({"role":"AXCell","frame":[[0,0],[1,1]],"isClickable":false,"title":null})");
    EXPECT_EQ(readUIElementInfo(JsonReader(nulls)).title, std::nullopt);

    const struct {
        const char* json;
        const char* complaint;
    } refused[] = {
        {R"({"role":"AXCell","isClickable":false})", "frame: missing"},
        {R"({"frame":[[0,0],[1,1]],"isClickable":false})", "role: missing"},
        {R"({"role":"AXCell","frame":[[0,0],[1,1]]})", "isClickable: missing"},
        {R"({"role":"AXCell","frame":[[0,0],[1,1]],"isClickable":"yes"})", "isClickable: expected a boolean"},
        {R"({"role":"AXCell","frame":[[0,0],[1,1]],"isClickable":true,"title":5})", "title: expected a string"},
    };
    for (const auto& c : refused) {
        const Json json = Json::parse(c.json);
        EXPECT_THAT([&] { readUIElementInfo(JsonReader(json)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)))
            << c.json;
    }
}

TEST(UIElementInfo, ClickableRolesAreExact) {
    EXPECT_TRUE(isClickableRole("AXButton"));
    EXPECT_TRUE(isClickableRole("AXSegmentedControl"));
    EXPECT_FALSE(isClickableRole("AXStaticText"));
    EXPECT_FALSE(isClickableRole("axbutton"));
    EXPECT_FALSE(isClickableRole("Unknown"));
}

UIStateSample sampleWith(std::string role, double width, double height) {
    UIStateSample s;
    s.elementInfo = UIElementInfo{std::move(role), std::nullopt, {{0, 0}, {width, height}}, std::nullopt, false,
                                  std::nullopt};
    return s;
}

TEST(UIStateSample, DetectContextChange) {
    const struct {
        const char* name;
        std::optional<UIStateSample> previous;
        UIStateSample later;
        Kind kind;
        double ratio;
        const char* role;
    } cases[] = {
        {"no previous", std::nullopt, sampleWith("AXSheet", 10, 10), Kind::none, 0, ""},
        {"previous without element", UIStateSample{}, sampleWith("AXSheet", 10, 10), Kind::none, 0, ""},
        {"later without element", sampleWith("AXButton", 10, 10), UIStateSample{}, Kind::none, 0, ""},
        {"grew past the threshold", sampleWith("AXButton", 10, 10), sampleWith("AXGroup", 301, 1), Kind::expansion, 3.01, ""},
        {"grew exactly to the threshold", sampleWith("AXButton", 10, 10), sampleWith("AXGroup", 300, 1), Kind::none, 0, ""},
        {"threshold growth into a modal", sampleWith("AXButton", 10, 10), sampleWith("AXSheet", 300, 1), Kind::modalOpened, 0, "AXSheet"},
        {"shrank below a third", sampleWith("AXGroup", 300, 1), sampleWith("AXButton", 99, 1), Kind::contraction, 0.33, ""},
        {"shrank exactly to a third", sampleWith("AXGroup", 300, 1), sampleWith("AXButton", 100, 1), Kind::none, 0, ""},
        {"zero-size previous skips the size test", sampleWith("AXButton", 0, 10), sampleWith("AXDialog", 500, 500), Kind::modalOpened, 0, "AXDialog"},
        {"modal after modal", sampleWith("AXMenu", 10, 10), sampleWith("AXSheet", 10, 10), Kind::none, 0, ""},
        {"roles are case-sensitive", sampleWith("AXButton", 10, 10), sampleWith("axsheet", 10, 10), Kind::none, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto change = c.later.detectContextChange(c.previous, 3);
        EXPECT_EQ(change.kind, c.kind);
        EXPECT_NEAR(change.ratio, c.ratio, 1e-12);
        EXPECT_EQ(change.role, c.role);
    }
}

TEST(MouseRecording, EmptyRecording) {
    const auto now = std::chrono::system_clock::now();
    const MouseRecording empty = MouseRecording::empty(now);
    EXPECT_TRUE(empty.positions.empty() && empty.clicks.empty() && empty.scrollEvents.empty() &&
                empty.keyboardEvents.empty() && empty.dragEvents.empty() && empty.uiStateSamples.empty());
    EXPECT_EQ(empty.screenBounds, Rect{});
    EXPECT_EQ(empty.recordingDuration, 0);
    EXPECT_EQ(empty.frameRate, 60);
    EXPECT_EQ(empty.scaleFactor, 1.0);
    EXPECT_EQ(empty.createdAt, now);
}

TEST(NormalizedAppIdentifier, TrimsAndLowercases) {
    const struct {
        std::optional<std::string> in;
        std::optional<std::string> out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  \t\n ", std::nullopt},
        {"  Safari \n", "safari"},
        {"Visual Studio Code", "visual studio code"},
        {"\xC2\xA0\xC3\x89" "diteur\xE2\x80\x83", "\xC3\xA9" "diteur"},   // no-break and em spaces; É lowers to é
    };
    for (const auto& c : cases) EXPECT_EQ(normalizedAppIdentifier(c.in), c.out) << c.in.value_or("<none>");
}

TEST(ModifierFlags, SetOperations) {
    using Flags = KeyboardEventData::ModifierFlags;
    Flags flags{Flags::command, Flags::shift};
    EXPECT_EQ(flags.rawValue, 9u);
    EXPECT_TRUE(flags.contains(Flags::command));
    EXPECT_FALSE(flags.contains(Flags::option));
    EXPECT_TRUE(Flags{Flags::shift}.isSubset(flags));
    EXPECT_FALSE(flags.isSubset(Flags{Flags::shift}));
    EXPECT_EQ((flags & Flags{Flags::shift, Flags::control}).rawValue, Flags::shift);
    EXPECT_EQ((flags ^ Flags{Flags::shift, Flags::control}).rawValue, Flags::command | Flags::control);
    flags.remove(Flags::command);
    flags.insert(Flags::option);
    EXPECT_EQ(flags, (Flags{Flags::shift, Flags::option}));
    EXPECT_TRUE(Flags{}.isEmpty());
}

}  // namespace
}  // namespace vorlane
