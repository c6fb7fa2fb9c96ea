#include "Models/EventStreamEncoder.h"

#include "Core/Json.h"
#include "Models/EventStreamRecords.h"
#include "support/PeakMemory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;
using namespace std::chrono_literals;

constexpr int64_t kStartMs = 1'000'000;
// 2025-03-04T09:05:07.250Z
const std::chrono::system_clock::time_point kStartDate{std::chrono::milliseconds(1741079107250)};

UIElementInfo button() { return {"AXButton", std::nullopt, {{100, 200}, {80, 24}}, "OK", true, "Files"}; }

// A take captured at scale 2 with bounds 1440.7 × 800 points.
struct EncodedTake {
    MouseRecording recording;
    CaptureMeta meta{std::nullopt, {{0, 0}, {1440.7, 800}}, 2};

    EncodedTake() {
        recording.screenBounds = {{0, 0}, {1440.7, 800}};
        recording.recordingDuration = 12.3456;
    }
    EventStreamEncoder encoder() const { return EventStreamEncoder(recording, meta, kStartDate, kStartMs, "1.4.2"); }
    Json json(std::string text) const { return Json::parse(text); }
};

TEST(EventStreamEncoder, MetadataDerivesPixelsAndClocks) {
    EncodedTake take;
    const Json metadata = Json::parse(take.encoder().metadataText());
    EXPECT_EQ(metadata, Json::parse(R"({
        "formatVersion": 2, "recorderName": "vorlane", "recorderVersion": "1.4.2",
        "createdAt": "2025-03-04T09:05:07Z",
        "processTimeStartMs": 1000000, "processTimeEndMs": 1012345, "unixTimeStartMs": 1741079107250,
        "display": {"widthPx": 2881, "heightPx": 1600, "scaleFactor": 2.0}})"));

    // A take that could not follow the pointer says so, and reads back so; others write nothing.
    take.recording.pointerPathRecorded = false;
    const std::string without = take.encoder().metadataText();
    EXPECT_EQ(Json::parse(without)["pointerPathRecorded"], false);
    EXPECT_FALSE(parseRecordingMetadata(without).pointerPathRecorded);
}

TEST(EventStreamEncoder, MovesFlipYAndScaleToPixelsWithTruncatedTimes) {
    EncodedTake take;
    take.recording.positions = {{1.2345, 10, 20, 55}, {0.0009, -5, 900, 0}};
    const Json moves = Json::parse(take.encoder().mouseMovesText());
    EXPECT_EQ(moves, Json::parse(R"([
        {"type": "mouseMoved", "processTimeMs": 1001234, "unixTimeMs": 1741079108484, "x": 20, "y": 1560,
         "activeModifiers": []},
        {"type": "mouseMoved", "processTimeMs": 1000000, "unixTimeMs": 1741079107250, "x": -10, "y": -200,
         "activeModifiers": []}])"));
}

TEST(EventStreamEncoder, ClicksWriteAPressAndAReleaseAtThePressLocation) {
    EncodedTake take;
    take.recording.clicks = {{Uuid::random(), 2.0, 10, 20, ClickType::left, 0.05, button()},
                             {Uuid::random(), 1.0, 0, 800, ClickType::right, 3.0, std::nullopt}};
    const Json clicks = Json::parse(take.encoder().mouseClicksText());
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(clicks[0], Json::parse(R"({"type": "mouseDown", "processTimeMs": 1002000, "unixTimeMs": 1741079109250,
        "x": 20, "y": 1560, "button": "left", "activeModifiers": [],
        "elementRole": "AXButton", "elementTitle": "OK", "elementAppName": "Files",
        "elementFrameX": 100, "elementFrameY": 200, "elementFrameW": 80, "elementFrameH": 24,
        "elementIsClickable": true})"));
    Json release = clicks[0];
    release["type"] = "mouseUp";
    release["processTimeMs"] = 1002050;
    release["unixTimeMs"] = 1741079109300;
    EXPECT_EQ(clicks[1], release);
    // Ordered by click, not by time; no element keys without an element.
    EXPECT_EQ(clicks[2], Json::parse(R"({"type": "mouseDown", "processTimeMs": 1001000, "unixTimeMs": 1741079108250,
        "x": 0, "y": 0, "button": "right", "activeModifiers": []})"));
    EXPECT_EQ(clicks[3]["processTimeMs"], 1004000);
}

TEST(EventStreamEncoder, KeystrokesNameTheirModifiersInOrder) {
    EncodedTake take;
    auto key = [](double t, KeyEventType type, uint16_t code, std::optional<std::string> ch, KeyModifiers mods) {
        return KeyboardEvent{Uuid::random(), t, type, code, std::move(ch), mods};
    };
    KeyModifiers commandShift;
    commandShift.command = commandShift.shift = true;
    KeyModifiers capsLock;
    capsLock.capsLock = true;
    const KeyModifiers all{true, true, true, true, true, true};
    take.recording.keyboardEvents = {key(0.5, KeyEventType::keyDown, 0, "A", commandShift),
                                     key(0.6, KeyEventType::keyUp, 57, std::nullopt, capsLock),
                                     key(0.7, KeyEventType::keyDown, 36, "\r", all)};
    const Json keys = Json::parse(take.encoder().keystrokesText());
    EXPECT_EQ(keys[0], Json::parse(R"({"type": "keyDown", "processTimeMs": 1000500, "unixTimeMs": 1741079107750,
        "keyCode": 0, "character": "A", "isARepeat": false, "activeModifiers": ["command", "shift"]})"));
    EXPECT_EQ(keys[1]["activeModifiers"], Json::parse(R"(["capsLock"])"));
    EXPECT_FALSE(keys[1].contains("character"));
    EXPECT_EQ(keys[1]["type"], "keyUp");
    EXPECT_EQ(keys[2]["activeModifiers"],
              Json::parse(R"(["command", "shift", "option", "control", "function", "capsLock"])"));
    EXPECT_EQ(keys[2]["character"], "\r");
}

TEST(EventStreamEncoder, UIStatesStayInPointsWithTheirOptionalKeys) {
    EncodedTake take;
    UIStateSample bare;
    bare.timestamp = 3;
    bare.cursorPosition = {10, 20};
    UIStateSample full = bare;
    full.elementInfo = UIElementInfo{"AXTextField", "AXSearchField", {{1, 2}, {3, 4}}, std::nullopt, true, std::nullopt};
    full.caretBounds = Rect{{5, 6}, {1, 14}};
    take.recording.uiStateSamples = {bare, full};
    const Json states = Json::parse(take.encoder().uiStatesText());
    EXPECT_EQ(states[0], Json::parse(R"({"processTimeMs": 1003000, "unixTimeMs": 1741079110250,
        "cursorX": 10, "cursorY": 780})"));
    EXPECT_EQ(states[1], Json::parse(R"({"processTimeMs": 1003000, "unixTimeMs": 1741079110250,
        "cursorX": 10, "cursorY": 780, "elementRole": "AXTextField", "elementSubrole": "AXSearchField",
        "elementFrameX": 1, "elementFrameY": 2, "elementFrameW": 3, "elementFrameH": 4, "elementIsClickable": true,
        "caretX": 5, "caretY": 6, "caretW": 1, "caretH": 14})"));
}

TEST(EventStreamEncoder, EmptyRecordingWritesEmptyStreams) {
    EncodedTake take;
    const auto encoder = take.encoder();
    for (const std::string& text : {encoder.mouseMovesText(), encoder.mouseClicksText(), encoder.keystrokesText(),
                                    encoder.uiStatesText()})
        EXPECT_EQ(text, "[]\n");
}

TEST(EventStreamEncoder, RefusesNumbersThatAreNotFinite) {
    EncodedTake take;
    take.recording.positions = {{1, NAN, 0, 0}};
    EXPECT_THROW(take.encoder().mouseMovesText(), EventStreamFormatError);
    take.recording.positions = {{INFINITY, 1, 1, 0}};
    EXPECT_THROW(take.encoder().mouseMovesText(), EventStreamFormatError);
    take.recording.positions.clear();
    take.meta.scaleFactor = NAN;
    EXPECT_THROW(take.encoder().metadataText(), EventStreamFormatError);
}

// The streamed text must be exactly what a document dump with sorted keys gives, and read back
// to the same records.
TEST(EventStreamText, StreamedTextIsTheCanonicalPrettyFormAndReadsBack) {
    StrandMouseMoveEvent move{"mouseMoved", 5, 6, 0.1, -2.5e-7, "c1", {"shift"}, "left"};
    StrandMouseClickEvent click;
    click.type = "mouseDown";
    click.button = "left";
    click.x = 1e16;
    click.elementTitle = "Quote \" backslash \\ tab \t bell \x07 é";
    click.elementFrameW = -0.0;
    StrandKeystrokeEvent key{"keyDown", 1, 2, uint16_t{65535}, "\xF0\x9F\x98\x80", false, {"command", "option"}};
    StrandUIStateEvent state;
    state.caretX = 3;
    state.caretY = 4;
    state.caretW = 5;
    state.caretH = 6;

    const std::string moves = eventStreamText(std::vector{move, move});
    const std::string clicks = eventStreamText(std::vector{click});
    const std::string keys = eventStreamText(std::vector{key});
    const std::string states = eventStreamText(std::vector{state, StrandUIStateEvent{}});
    for (const std::string* text : {&moves, &clicks, &keys, &states})
        EXPECT_EQ(*text, json::dumpPretty(Json::parse(*text)));

    EXPECT_EQ(parseMouseMoveStream(moves), std::vector({move, move}));
    EXPECT_EQ(parseMouseClickStream(clicks), std::vector({click}));
    EXPECT_EQ(parseKeystrokeStream(keys), std::vector({key}));
    EXPECT_EQ(parseUIStateStream(states), std::vector({state, StrandUIStateEvent{}}));

    StrandRecordingMetadata metadata;
    metadata.recorderVersion = "2.0";
    metadata.createdAt = "2025-03-04T09:05:07Z";
    metadata.display = {3024, 1964, 2};
    EXPECT_EQ(parseRecordingMetadata(eventStreamText(metadata)), metadata);
}

TEST(EventStreamParsing, ReadsLeniencyTheFormatAllows) {
    // No cursorId or button, extra keys of any shape, null optionals, integral floats for integers.
    const auto moves = parseMouseMoveStream(R"([{"type": "whatever", "processTimeMs": 12.0, "unixTimeMs": 3,
        "x": 1, "y": 2.5, "activeModifiers": [], "extra": {"nested": [1, {"a": []}]}, "more": [[]],
        "cursorId": null}])");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].processTimeMs, 12);
    EXPECT_EQ(moves[0].type, "whatever");
    EXPECT_EQ(moves[0].cursorId, std::nullopt);
    EXPECT_THAT(parseKeystrokeStream("[]"), IsEmpty());
    EXPECT_THAT(parseKeystrokeStream(R"([{"type": "keyDown", "processTimeMs": 1, "unixTimeMs": 1,
        "isARepeat": true, "activeModifiers": ["command"]}])")[0].keyCode, std::nullopt);

    const auto metadata = parseRecordingMetadata(R"({"formatVersion": 7, "recorderName": "other",
        "recorderVersion": "", "createdAt": "", "processTimeStartMs": 1, "processTimeEndMs": 2,
        "unixTimeStartMs": 3, "display": {"widthPx": 10, "heightPx": 20, "scaleFactor": 1}, "future": 1})");
    EXPECT_EQ(metadata.formatVersion, 7);
    EXPECT_EQ(metadata.display.heightPx, 20);
    EXPECT_TRUE(metadata.pointerPathRecorded);   // files of earlier takes: the path was recorded
}

TEST(EventStreamParsing, RefusesTheWholeFileForOneBadValue) {
    const std::string goodMove = R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": []})";
    auto moves = [&](const std::string& second) { return "[" + goodMove + ", " + second + "]"; };
    const struct {
        std::string text;
        const char* complaint;
    } moveCases[] = {
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1})"), "[1].activeModifiers: missing"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 12.5, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": []})"),
         "[1].processTimeMs: expected an integer, found 12.5"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": "1", "y": 1, "activeModifiers": []})"),
         "[1].x: expected a number, found string"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": true, "y": 1, "activeModifiers": []})"),
         "[1].x: expected a number, found boolean"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": null, "activeModifiers": []})"),
         "[1].y: missing"},
        {moves(R"({"type": 3, "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": []})"),
         "[1].type: expected a string, found 3"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": [1]})"),
         "[1].activeModifiers[0]: expected a string, found 1"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": "shift"})"),
         "[1].activeModifiers: expected an array, found string"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 18446744073709551615, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": []})"),
         "[1].processTimeMs: integer out of range"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1e300, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": []})"),
         "[1].processTimeMs: integer out of range"},
        {moves(R"({"type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "x": {"a": 1}, "y": 1, "activeModifiers": []})"),
         "[1].x: expected a number, found object"},
        {moves("7"), "[1]: expected an object, found 7"},
        {moves("[]"), "[1]: expected an object, found array"},
        {R"({"moves": []})", "expected an array, found object"},
        {"\"text\"", "expected an array, found string"},
        {"[" + goodMove, "not valid JSON"},
        {"", "not valid JSON"},
        {"[] []", "not valid JSON"},
    };
    for (const auto& c : moveCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT([&] { parseMouseMoveStream(c.text); }, ThrowsMessage<EventStreamFormatError>(HasSubstr(c.complaint)));
    }

    using Parse = void (*)(std::string_view);
    const Parse clicks = [](std::string_view t) { parseMouseClickStream(std::string(t)); };
    const Parse keys = [](std::string_view t) { parseKeystrokeStream(std::string(t)); };
    const Parse states = [](std::string_view t) { parseUIStateStream(std::string(t)); };
    const struct {
        Parse parse;
        const char* text;
        const char* complaint;
    } otherCases[] = {
        {clicks, R"([{"type": "mouseDown", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1, "activeModifiers": []}])",
         "[0].button: missing"},
        {clicks, R"([{"type": "mouseDown", "processTimeMs": 1, "unixTimeMs": 1, "x": 1, "y": 1, "button": "left", "activeModifiers": [], "elementIsClickable": 1}])",
         "[0].elementIsClickable: expected a boolean, found 1"},
        {keys, R"([{"type": "keyDown", "processTimeMs": 1, "unixTimeMs": 1, "keyCode": 65536, "isARepeat": false, "activeModifiers": []}])",
         "[0].keyCode: integer out of range"},
        {keys, R"([{"type": "keyDown", "processTimeMs": 1, "unixTimeMs": 1, "keyCode": -1, "isARepeat": false, "activeModifiers": []}])",
         "[0].keyCode: integer out of range"},
        {keys, R"([{"type": "keyDown", "processTimeMs": 1, "unixTimeMs": 1, "activeModifiers": []}])", "[0].isARepeat: missing"},
        {states, R"([{"processTimeMs": 1, "unixTimeMs": 1, "cursorX": 1}])", "[0].cursorY: missing"},
        // A key types at most four UTF-16 units: two characters outside the basic plane at most.
        {keys, R"([{"type": "keyDown", "processTimeMs": 1, "unixTimeMs": 1, "isARepeat": false, "activeModifiers": [],
                    "character": "abcde"}])", "[0].character: longer than 4 UTF-16 code units"},
        {keys, "[{\"type\": \"keyDown\", \"processTimeMs\": 1, \"unixTimeMs\": 1, \"isARepeat\": false, "
               "\"activeModifiers\": [], \"character\": \"\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "a\"}]",
         "[0].character: longer than 4 UTF-16 code units"},
        {states, R"([{"processTimeMs": 1, "unixTimeMs": 1, "cursorX": 1, "cursorY": 1e999}])",
         "not valid JSON (number out of range: 1e999"},
    };
    for (const auto& c : otherCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT([&] { c.parse(c.text); }, ThrowsMessage<EventStreamFormatError>(HasSubstr(c.complaint)));
    }

    EXPECT_THAT([] { parseRecordingMetadata(R"({"formatVersion": 2, "recorderName": "vorlane", "recorderVersion": "1",
        "createdAt": "", "processTimeStartMs": 1, "processTimeEndMs": 2, "unixTimeStartMs": 3,
        "display": {"heightPx": 20, "scaleFactor": 1}})"); },
                ThrowsMessage<EventStreamFormatError>(HasSubstr("display.widthPx: missing")));
    EXPECT_THAT([] { parseRecordingMetadata("[]"); }, ThrowsMessage<EventStreamFormatError>(HasSubstr("expected an object")));

    // A file is one document: nothing may follow it, not even after a NUL byte.
    using namespace std::string_literals;
    EXPECT_THAT([] { parseMouseClickStream("[]\0[{garbage"s); }, ThrowsMessage<EventStreamFormatError>(HasSubstr("not valid JSON")));
    EXPECT_THAT([] { parseRecordingMetadata("{}\0"s); }, ThrowsMessage<EventStreamFormatError>(HasSubstr("not valid JSON")));
}

TEST(EventStreamParsing, KeyCharactersUpToFourUtf16UnitsAreKept) {
    const std::string text = "[{\"type\": \"keyDown\", \"processTimeMs\": 1, \"unixTimeMs\": 1, \"isARepeat\": false, "
                             "\"activeModifiers\": [], \"character\": \"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"}]";
    const auto keys = parseKeystrokeStream(text);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].character, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
}

// Every reader reads a document the same way: a key given twice in one object is refused, naming
// the key, whatever the values (null first or not), and a number too small for a double is the
// nearest one, as JsonReader::parseText reads them.
TEST(EventStreamParsing, RepeatedKeysAreRefusedByEveryReader) {
    const std::string move = R"("type": "mouseMoved", "processTimeMs": 1, "unixTimeMs": 1, "y": 1e-400, "activeModifiers": [])";
    const std::string metadata = R"("formatVersion": 1, "recorderName": "r", "recorderVersion": "1", "createdAt": "x",
        "processTimeStartMs": 0, "processTimeEndMs": 1, "unixTimeStartMs": 0)";
    const struct {
        const char* name;
        std::function<void()> read;
        const char* complaint;
    } cases[] = {
        {"moves, 2 then 3", [&] { parseMouseMoveStream("[{" + move + R"(, "x": 2, "x": 3}])"); }, "[0].x: duplicate key"},
        {"moves, null then a value", [&] { parseMouseMoveStream("[{" + move + R"(, "cursorId": null, "x": 1, "cursorId": "a"}])"); },
         "[0].cursorId: duplicate key"},
        {"moves, an unknown key twice", [&] { parseMouseMoveStream("[{" + move + R"(, "x": 1, "extra": 1, "extra": 2}])"); },
         "[0].extra: duplicate key"},
        {"move points", [&] { parseMouseMovePoints("[{" + move + R"(, "x": 2, "x": 3}])"); }, "[0].x: duplicate key"},
        {"clicks",
         [] {
             parseMouseClickStream(R"([{"type": "mouseDown", "processTimeMs": 1, "processTimeMs": 2, "unixTimeMs": 1,
                 "x": 1, "y": 1, "button": "left", "clickCount": 1, "activeModifiers": []}])");
         },
         "[0].processTimeMs: duplicate key"},
        {"keys",
         [] {
             parseKeystrokeStream(R"([{"type": "keyDown", "processTimeMs": 1, "unixTimeMs": 1, "isARepeat": false,
                 "isARepeat": true, "activeModifiers": []}])");
         },
         "[0].isARepeat: duplicate key"},
        {"UI states", [] { parseUIStateStream(R"([{"type": "x", "type": "y"}])"); }, "[0].type: duplicate key"},
        {"metadata",
         [&] { parseRecordingMetadata("{" + metadata + R"(, "display": {"widthPx": 1, "heightPx": 1, "widthPx": 2, "scaleFactor": 1}})"); },
         "display.widthPx: duplicate key"},
        {"a document", [] { JsonReader::parseText(R"({"tracks": [{"a": 1}, {"b": null, "b": 2}]})"); }, "tracks[1].b: duplicate key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.complaint));
        }
    }
    const auto moves = parseMouseMoveStream("[{" + move + R"(, "x": 7}])");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].y, 0);
}

// A stream of commas sized like a long take must be refused without first reserving a record per
// comma: memory stays within a small multiple of the file whatever it holds.
TEST(EventStreamParsing, MemoryFollowsTheRecordsNotTheCommas) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory does not fit the address-space limit this measure uses";
#endif
    std::string commas = "[";
    while (commas.size() < (std::size_t{16} << 20)) commas += "0, ";
    commas += "0]";
    const auto refusedWithin = [&](auto parse) {
        return fixtures::measurePeakMemory(
            [&] {
                try {
                    parse(commas, kUnlimitedRecords);
                } catch (const EventStreamFormatError& error) {
                    return std::string_view(error.what()).find("[0]: expected an object") != std::string_view::npos;
                }
                return false;
            },
            uint64_t{1} << 30);
    };
    for (const auto& peak : {refusedWithin(parseMouseClickStream), refusedWithin(parseUIStateStream),
                             refusedWithin(parseKeystrokeStream), refusedWithin(parseMouseMovePoints)}) {
        EXPECT_TRUE(peak.succeeded);
        EXPECT_LT(peak.growthBytes, 4 * commas.size());
    }
}

// Streams of more than a few megabytes are cut into parts parsed side by side: the records, their
// order and the first error must be exactly those of one pass.
TEST(EventStreamParsing, LongStreamsReadTheSameInParts) {
    std::vector<StrandMouseMoveEvent> moves;
    for (int i = 0; i < 70000; ++i) {
        StrandMouseMoveEvent move{"mouseMoved", 1000 + i, 2000 + i, i * 0.5, -i * 0.25, std::nullopt, {}, std::nullopt};
        if (i % 997 == 0) move.cursorId = "a \"quoted\" [bracket], {brace} \\";   // structure inside strings
        if (i % 1999 == 0) move.activeModifiers = {"shift", "]},"};
        moves.push_back(std::move(move));
    }
    const std::string text = eventStreamText(moves);
    ASSERT_GT(text.size(), std::size_t{8} << 20);
    EXPECT_EQ(parseMouseMoveStream(text), moves);
    std::vector<EventStreamMovePoint> points;
    for (const auto& m : moves) points.push_back({m.processTimeMs, m.x, m.y});
    EXPECT_EQ(parseMouseMovePoints(text), points);

    // Unknown keys holding nested arrays and objects at the cut points.
    std::string nested = text;
    for (std::size_t at = 0; (at = nested.find("\"processTimeMs\"", at + 1000)) != std::string::npos;)
        nested.insert(at, "\"extra\": {\"list\": [{\"k\": [1, 2]}, \"]\"]},\n    ");
    EXPECT_EQ(parseMouseMoveStream(nested), moves);

    // Nested objects laid out like the elements themselves: a cut there is refused and the stream is
    // read again by following its nesting.
    std::string lookalike = text;
    for (std::size_t at = 0; (at = lookalike.find("\"processTimeMs\"", at + 1000)) != std::string::npos;)
        lookalike.insert(at, "\"extra\": [{\"a\": 1},\n  {\"b\": 2}],\n    ");
    EXPECT_EQ(parseMouseMoveStream(lookalike), moves);

    // Without white space between the elements there is nowhere to cut: one pass.
    EXPECT_EQ(parseMouseMoveStream(json::dumpCompact(Json::parse(text))), moves);

    std::string late = text;
    const std::size_t at = late.find("\"processTimeMs\": 61234");
    ASSERT_NE(at, std::string::npos);
    late.replace(at, 22, "\"processTimeMs\": 12.5");
    EXPECT_THAT([&] { parseMouseMoveStream(late); },
                ThrowsMessage<EventStreamFormatError>(HasSubstr("[60234].processTimeMs: expected an integer, found 12.5")));
    EXPECT_THAT([&] { parseMouseMovePoints(late); },
                ThrowsMessage<EventStreamFormatError>(HasSubstr("[60234].processTimeMs: expected an integer, found 12.5")));
    std::string truncated = text.substr(0, text.size() - 10);
    EXPECT_THAT([&] { parseMouseMoveStream(truncated); }, ThrowsMessage<EventStreamFormatError>(HasSubstr("not valid JSON")));
}

}  // namespace
}  // namespace vorlane
