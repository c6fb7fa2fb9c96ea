#include "Render/Audio/WordRecognizer.h"

#include "Platform/Media/MediaError.h"
#include "Platform/Speech/SpeechDecoder.h"
#include "Core/Async/Cancelled.h"
#include "Render/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace vorlane {
namespace {

// Speech synthesised by espeak-ng into a WAV file: US English, slow, with short gaps between words,
// which the recogniser's acoustic model (trained on human voices) follows best.
std::filesystem::path speak(const TemporaryFolder& folder, const std::string& text) {
    const auto file = folder.path() / "speech.wav";
    const std::string command = "espeak-ng -v en-us -s 130 -g 5 -w '" + file.string() + "' '" + text + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed");
    return file;
}

TEST(WordRecognizer, SpeechGivesMostOfTheSpokenWordsInTimeOrder) {
    TemporaryFolder folder;
    const std::string text = "the weather is nice today and we will go to the park after lunch";
    const auto file = speak(folder, text);
    const auto words = SpeechWordRecognizer("en_US.UTF-8").words(file);
    ASSERT_TRUE(words.has_value());
    ASSERT_FALSE(words->empty());

    std::istringstream spoken(text);
    std::set<std::string> expected;
    for (std::string word; spoken >> word;) expected.insert(word);
    int heard = 0;
    double previous = -1;
    std::string heardText;
    for (const RecognizedWord& word : *words) heardText += word.text + " ";
    for (const RecognizedWord& word : *words) {
        EXPECT_GT(word.start, previous) << word.text;
        EXPECT_GT(word.duration, 0) << word.text;
        EXPECT_EQ(word.text.find_first_of("<>[]()+"), std::string::npos) << word.text;
        previous = word.start;
        heard += expected.count(word.text) ? 1 : 0;
    }
    EXPECT_GE(heard * 2, static_cast<int>(expected.size())) << "heard " << heardText;
}

TEST(WordRecognizer, SilenceGivesNoWordsAndAMissingModelGivesNothing) {
    TemporaryFolder folder;
    const auto quiet = folder.path() / "quiet.wav";
    testsupport::writeWav(quiet, 48000, 1, testsupport::silence(3, 48000));
    const auto words = SpeechWordRecognizer("en-US").words(quiet);
    ASSERT_TRUE(words.has_value());
    EXPECT_TRUE(words->empty());

    // A language without a model falls back to US English; without that either, nothing.
    EXPECT_TRUE(SpeechWordRecognizer("tlh_XX.UTF-8").words(quiet).has_value());
    EXPECT_FALSE(SpeechWordRecognizer("en-US", folder.path() / "no-models").words(quiet).has_value());
    // A damaged model (the library would end the process on it) counts as no model.
    std::filesystem::create_directories(folder.path() / "broken" / "en-us" / "en-us");
    std::ofstream(folder.path() / "broken" / "en-us" / "en-us" / "mdef") << "garbage";
    std::ofstream(folder.path() / "broken" / "en-us" / "en-us.lm.bin") << "garbage";
    std::ofstream(folder.path() / "broken" / "en-us" / "cmudict-en-us.dict") << "garbage";
    EXPECT_FALSE(SpeechWordRecognizer("en-US", folder.path() / "broken").words(quiet).has_value());

    EXPECT_THROW(SpeechWordRecognizer("en-US").words(folder.path() / "missing.wav"), MediaError);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SpeechWordRecognizer("en-US").words(quiet, stop.get_token()), Cancelled);
}

TEST(WordRecognizer, ModelsAreFoundByLanguageTag) {
    EXPECT_TRUE(installedSpeechModel("en-US").has_value());
    EXPECT_TRUE(installedSpeechModel("en_US.UTF-8").has_value());
    EXPECT_TRUE(installedSpeechModel("en").has_value());
    EXPECT_FALSE(installedSpeechModel("de_DE").has_value());
    EXPECT_FALSE(installedSpeechModel("../en-us").has_value());
    EXPECT_FALSE(installedSpeechModel("").has_value());
}

TEST(WordRecognizer, RecogniserTokensAreNotWords) {
    struct Case {
        const char* token;
        std::optional<std::string> word;
    };
    const Case cases[] = {
        {"<s>", std::nullopt},      {"</s>", std::nullopt},   {"<sil>", std::nullopt},
        {"[NOISE]", std::nullopt},  {"++UH++", std::nullopt}, {"", std::nullopt},
        {"read(2)", "read"},        {"hello", "hello"},       {"(2)", "(2)"},
        {"r&b", "r&b"},
    };
    for (const Case& c : cases) EXPECT_EQ(SpeechDecoder::wordOf(c.token), c.word) << c.token;
}

TEST(WordRecognizer, LaterResultsReplaceTheWordsTheyOverlap) {
    const std::vector<RecognizedWord> first{{"a", 10.0, 0.5}, {"b", 11.5, 0.4}, {"c", 12.0, 0.3}, {"d", 12.6, 0.2}};
    const std::vector<RecognizedWord> second{{"e", 12.0, 0.2}, {"f", 13.0, 0.2}};
    EXPECT_EQ(SpeechWordRecognizer::merged(first, second),
              (std::vector<RecognizedWord>{{"a", 10.0, 0.5}, {"b", 11.5, 0.4}, {"e", 12.0, 0.2}, {"f", 13.0, 0.2}}));
    EXPECT_EQ(SpeechWordRecognizer::merged(first, {}), first);
    EXPECT_EQ(SpeechWordRecognizer::merged({}, second), second);
}

}  // namespace
}  // namespace vorlane
