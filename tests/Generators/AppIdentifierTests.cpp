#include "Generators/SmartGeneration/AppIdentifier.h"

#include "Generators/SmartGeneration/Types/UnifiedEvent.h"
#include "GeneratorFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;

TEST(AppIdentifier, Equivalence) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"org.zeta.textpad", "org.zeta.textpad", true},
        {"  Org.Zeta.TextPad\n", "org.zeta.textpad", true},   // case and surrounding blanks
        {"org.zeta.textpad", "TextPad", true},                  // last dotted part
        {"org.zeta.textpad", "Text Pad", true},                 // compact form of a spaced name
        {"org.kde.konsole", "Konsole", true},
        {"org.gnome.TextEditor", "Text Editor", true},
        {"org.zeta.alpha", "org.zeta.beta", true},              // shared distinctive middle part
        {"com.alpha.one", "com.beta.two", false},               // shared generic part only
        {"org.alpha.mail", "org.beta.notes", false},
        {"ab", "ab", true},                                     // short names match only themselves
        {"ab", "xy.ab", false},
        {"notepad2", "Notepad", true},                          // one compact form inside the other …
        {"texts9", "Texts", true},                              // … when the shorter has 5 characters
        {"note2", "Note", false},                               // … but not 4
        {"", "anything", false},
        {"   ", "   ", false},                                  // blanks match nothing, not even blanks
        {"Ünïcödé-Äpp", "ünïcödé äpp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(appIdentifiersEquivalent(c.a, c.b), c.same);
        EXPECT_EQ(appIdentifiersEquivalent(c.b, c.a), c.same);
    }
}

TEST(AppIdentifier, CandidatesAndCompactForms) {
    EXPECT_EQ(compactIdentifier("Text Pad-2.0"), "textpad20");
    EXPECT_EQ(compactIdentifier("Café·Éditeur"), "cafééditeur");
    EXPECT_EQ(compactIdentifier("e\u0301t\u00e9"), "e\u0301t\u00e9");   // combining marks are kept
    EXPECT_THAT(appIdentifierCandidates("com.zeta.text-pad"),
                ::testing::UnorderedElementsAre("com.zeta.text-pad", "comzetatextpad", "text-pad", "textpad", "zeta",
                                                "text", "pad"));
    EXPECT_THAT(appIdentifierCandidates("io.ab"), ::testing::UnorderedElementsAre("io.ab", "ioab"));
}

TEST(AppIdentifier, EventIdentifierTakesTheFirstUsableSource) {
    const auto clickEvent = [](std::optional<std::string> metaId, std::optional<std::string> metaApp,
                               std::optional<std::string> ownId, std::optional<std::string> ownApp) {
        ClickEventData c = click(1, 0.5, 0.5);
        c.appBundleID = std::move(ownId);
        if (ownApp) c.elementInfo = element("AXButton", ownApp);
        UnifiedEvent event{1, EventKinds::Click{c}, {0.5, 0.5}, {}};
        event.metadata.appBundleID = std::move(metaId);
        if (metaApp) event.metadata.elementInfo = element("AXButton", metaApp);
        return event;
    };
    const struct {
        const char* name;
        UnifiedEvent event;
        std::optional<std::string> expected;
    } cases[] = {
        {"metadata identifier", clickEvent(" Org.Kde.Kate ", "Other", "x.y", "Z"), "org.kde.kate"},
        {"blank metadata identifier falls through", clickEvent("  ", "Kate", std::nullopt, std::nullopt), "kate"},
        {"click's own identifier", clickEvent(std::nullopt, std::nullopt, "code", "Other"), "code"},
        {"click's blank identifier wins over its element", clickEvent(std::nullopt, std::nullopt, " ", "Other"),
         std::nullopt},
        {"click's element", clickEvent(std::nullopt, std::nullopt, std::nullopt, "Gedit"), "gedit"},
        {"nothing usable", clickEvent(std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::nullopt},
        {"UI state's element", UnifiedEvent{1, EventKinds::UIStateChange{uiSample(1, element("AXWindow", "Kitty"))}},
         "kitty"},
        {"key events carry nothing", UnifiedEvent{1, EventKinds::KeyDown{keyDown(1, 0)}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventAppIdentifier(c.event), c.expected);
    }
}

}  // namespace
}  // namespace vorlane
