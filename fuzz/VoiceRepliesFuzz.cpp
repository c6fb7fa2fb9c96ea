// Any bytes as the body of each of the voice service's replies. A reply either reads or throws the
// reader's error; the failure message is short, one line and UTF-8; the caption lines made from a
// transcription that reads fit their narration.

#include "Core/Utf8.h"
#include "Voice/CaptionScript.h"
#include "Voice/VoiceReplies.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

using namespace vorlane;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

template <class Read> void readOrRefuse(Read read) {
    try {
        read();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    readOrRefuse([&] { VoiceReplies::voices(body); });
    readOrRefuse([&] { VoiceReplies::texts(body); });
    readOrRefuse([&] { VoiceReplies::jobId(body); });
    readOrRefuse([&] {
        const auto lines = CaptionScript::lines(VoiceReplies::words(body));
        constexpr double kSpan = 60;
        std::size_t dropped = 0;
        const auto kept = CaptionScript::within(lines, kSpan, dropped);
        require(kept.size() + dropped == lines.size());
        double earliest = 0;
        for (const auto& line : kept) {
            require(std::isfinite(line.start) && std::isfinite(line.end));
            require(line.start >= earliest && line.end > line.start && line.end <= kSpan);
            earliest = line.end;
        }
    });

    const std::string message = VoiceReplies::failureMessage(body);
    require(utf8::isValid(message));
    require(utf8::decode(message).size() <= VoiceReplies::kLongestServiceMessage + 1);
    require(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos);
    return 0;
}
