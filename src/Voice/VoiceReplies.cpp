#include "Voice/VoiceReplies.h"

#include "Core/Json.h"
#include "Core/Utf8.h"

namespace vorlane::VoiceReplies {

namespace {

StockVoice readStockVoice(const JsonReader& in) {
    return StockVoice{in.string("id"), in.string("name"), in.string("description")};
}

}  // namespace

std::vector<StockVoice> voices(std::string_view body) {
    const Json reply = JsonReader::parseText(body);
    return JsonReader(reply).elements(readStockVoice);
}

std::vector<ScribeWord> words(std::string_view body) {
    const Json reply = JsonReader::parseText(body);
    return JsonReader(reply).array("words", readScribeWord);
}

std::vector<std::string> texts(std::string_view body) {
    const Json reply = JsonReader::parseText(body);
    return JsonReader(reply).array("texts", [](const JsonReader& text) { return text.asString(); });
}

std::string jobId(std::string_view body) {
    const Json reply = JsonReader::parseText(body);
    return JsonReader(reply).string("jobID");
}

std::string failureMessage(std::string_view body) {
    try {
        const Json reply = JsonReader::parseText(body);
        if (reply.is_object()) {
            const auto error = reply.find("error");
            if (error != reply.end() && error->is_string())
                return utf8::elided(error->get_ref<const std::string&>(), kLongestServiceMessage);
        }
    } catch (const std::exception&) {
    }
    return kSomethingWrong;
}

}  // namespace vorlane::VoiceReplies
