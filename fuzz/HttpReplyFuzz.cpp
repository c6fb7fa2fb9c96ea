// Any bytes as what a web service sends back, arriving in pieces of the sizes the input's first
// byte picks. The reader ends with a reply, a failure or a wish for more, never holds a body past
// its cap, and reads the same bytes the same way however they are split.

#include "Platform/Network/HttpReplyParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vorlane;

namespace {

constexpr int64_t kCap = 64 * 1024;

HttpReplyParser parsed(std::string_view bytes, std::size_t piece) {
    HttpReplyParser parser(kCap);
    for (std::size_t at = 0; at < bytes.size(); at += piece) parser.feed(bytes.substr(at, piece));
    parser.finish();
    if (parser.body().size() > kCap) std::abort();
    if (parser.state() == HttpReplyParser::State::done && (parser.status() < 200 || parser.status() > 999)) std::abort();
    if (parser.state() == HttpReplyParser::State::reading) std::abort();   // finish() decides
    return parser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    HttpReplyParser split = parsed(bytes, piece);
    HttpReplyParser whole = parsed(bytes, bytes.size() + 1);
    if (split.state() != whole.state() || split.failure() != whole.failure() || split.status() != whole.status() ||
        split.body() != whole.body() || split.headers() != whole.headers())
        std::abort();
    return 0;
}
