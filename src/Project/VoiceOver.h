#pragma once

// The records of the new-voice feature: the script lines spoken again, the narration that replaces
// the recorded microphone, the voice that speaks it, and the transcription tokens lines are made from.

#include "Core/JsonFwd.h"
#include "Core/Timestamp.h"
#include "Core/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// How the script is rewritten; the stored string is also the rewrite mode sent to the voice service.
enum class VoiceMode {
    hindiToEnglish,   // spoken in Hindi, scripted in English
    polishEnglish,    // spoken in English, scripted as polished English
};

Json toJson(VoiceMode mode);
VoiceMode readVoiceMode(const JsonReader& in);
const char* rawValue(VoiceMode mode);

struct VoiceLine {
    Uuid id;
    double start = 0;        // seconds of the transcribed microphone audio: the first word's start
    double end = 0;          // the last word's end
    std::string original;    // as transcribed
    std::string text;        // to be spoken: the original until rewriting or the user changes it

    bool operator==(const VoiceLine&) const = default;
};

// {"id", "start", "end", "original", "text"}, all required.
Json toJson(const VoiceLine& line);
VoiceLine readVoiceLine(const JsonReader& in);

// The project's replacement narration.
struct VoiceOver {
    VoiceMode mode = VoiceMode::polishEnglish;
    std::string voiceName;           // the stock voice's name, or "My voice"
    std::vector<VoiceLine> lines;    // the script that was spoken, in order
    std::string audioRelativePath;   // inside the package, in a "voice" folder beside the microphone file
    Timestamp createdAt{};
    bool isActive = true;            // replaces the recorded microphone for playback and export

    bool operator==(const VoiceOver&) const = default;
};

// {"mode", "voiceName", "lines", "audioRelativePath", "createdAt", "isActive"}, all required.
Json toJson(const VoiceOver& voiceOver);
VoiceOver readVoiceOver(const JsonReader& in);

// Which voice speaks the script: one the service offers, or a clone of the user's own. Held in
// memory only.
struct VoiceChoice {
    enum class Kind { stock, myVoice };
    Kind kind = Kind::myVoice;
    std::string id;     // stock only: the service's identifier
    std::string name;   // stock only: the display name

    static VoiceChoice stock(std::string id, std::string name) { return {Kind::stock, std::move(id), std::move(name)}; }
    static VoiceChoice myVoice() { return {}; }

    bool operator==(const VoiceChoice& other) const {
        return kind == other.kind && (kind == Kind::myVoice || (id == other.id && name == other.name));
    }
};

// One token of the voice service's transcription; only read, never written.
struct ScribeWord {
    std::string text;
    double start = 0;    // seconds of the transcribed audio
    double end = 0;
    std::string type;    // "word" for a spoken word; other kinds are skipped when lines are made

    bool operator==(const ScribeWord&) const = default;
};

// {"text", "start", "end", "type"}, all required; any "type" text is accepted.
ScribeWord readScribeWord(const JsonReader& in);

namespace VoiceScript {

// Groups the words into script lines: a line ends after a word whose text ends in ".", "?", "!"
// or "।", before a word that starts more than 0.6 s after the previous word ended, and before a
// word that would make the line span more than 15 s. Tokens that are not words are skipped.
std::vector<VoiceLine> lines(const std::vector<ScribeWord>& words, const UuidSource& newId = randomUuidSource());

}  // namespace VoiceScript

}  // namespace vorlane

template <> struct std::hash<vorlane::VoiceChoice> {
    std::size_t operator()(const vorlane::VoiceChoice& choice) const noexcept {
        if (choice.kind == vorlane::VoiceChoice::Kind::myVoice) return 0x5eed;
        return std::hash<std::string>{}(choice.id) * 31 ^ std::hash<std::string>{}(choice.name);
    }
};
