#include "Project/VoiceOver.h"

#include "Core/Json.h"

#include <string_view>

namespace vorlane {

namespace {

constexpr EnumName<VoiceMode> kVoiceModeNames[] = {
    {VoiceMode::hindiToEnglish, "hindiToEnglish"},
    {VoiceMode::polishEnglish, "polishEnglish"},
};

constexpr double kMaxWordGap = 0.6;       // seconds of silence that end a line
constexpr double kMaxLineSpan = 15.0;     // seconds a line may cover

bool endsSentence(std::string_view text) {
    for (std::string_view mark : {".", "?", "!", "\u0964"})
        if (text.size() >= mark.size() && text.substr(text.size() - mark.size()) == mark) return true;
    return false;
}

}  // namespace

const char* rawValue(VoiceMode mode) { return enumName(mode, kVoiceModeNames); }
Json toJson(VoiceMode mode) { return rawValue(mode); }
VoiceMode readVoiceMode(const JsonReader& in) { return readEnum(in, kVoiceModeNames); }

Json toJson(const VoiceLine& line) {
    return Json{{"id", line.id.toString()},
                {"start", line.start},
                {"end", line.end},
                {"original", line.original},
                {"text", line.text}};
}

VoiceLine readVoiceLine(const JsonReader& in) {
    VoiceLine out;
    out.id = readUuid(in["id"]);
    out.start = in.number("start");
    out.end = in.number("end");
    out.original = in.string("original");
    out.text = in.string("text");
    return out;
}

Json toJson(const VoiceOver& voiceOver) {
    Json lines = Json::array();
    for (const auto& line : voiceOver.lines) lines.push_back(toJson(line));
    return Json{{"mode", toJson(voiceOver.mode)},
                {"voiceName", voiceOver.voiceName},
                {"lines", std::move(lines)},
                {"audioRelativePath", voiceOver.audioRelativePath},
                {"createdAt", formatIsoDate(voiceOver.createdAt)},
                {"isActive", voiceOver.isActive}};
}

VoiceOver readVoiceOver(const JsonReader& in) {
    VoiceOver out;
    out.mode = readVoiceMode(in["mode"]);
    out.voiceName = in.string("voiceName");
    out.lines = in.array("lines", readVoiceLine);
    out.audioRelativePath = in.string("audioRelativePath");
    out.createdAt = readTimestamp(in["createdAt"]);
    out.isActive = in.boolean("isActive");
    return out;
}

ScribeWord readScribeWord(const JsonReader& in) {
    ScribeWord out;
    out.text = in.string("text");
    out.start = in.number("start");
    out.end = in.number("end");
    out.type = in.string("type");
    return out;
}

std::vector<VoiceLine> VoiceScript::lines(const std::vector<ScribeWord>& words, const UuidSource& newId) {
    std::vector<VoiceLine> result;
    std::vector<const ScribeWord*> group;
    const auto close = [&] {
        if (group.empty()) return;
        VoiceLine line;
        line.id = newId();
        line.start = group.front()->start;
        line.end = group.back()->end;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i > 0) line.original += ' ';
            line.original += group[i]->text;
        }
        line.text = line.original;
        result.push_back(std::move(line));
        group.clear();
    };
    for (const ScribeWord& word : words) {
        if (word.type != "word") continue;
        if (!group.empty() &&
            (word.start - group.back()->end > kMaxWordGap || word.end - group.front()->start > kMaxLineSpan))
            close();
        group.push_back(&word);
        if (!word.text.empty() && endsSentence(word.text)) close();
    }
    close();
    return result;
}

}  // namespace vorlane
