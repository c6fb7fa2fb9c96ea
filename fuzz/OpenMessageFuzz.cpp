// Any bytes as a later launch's open request. A request is read or refused, never more; one that
// reads names at most one absolute, UTF-8 file and survives being written and read again.

#include "Core/Utf8.h"
#include "Platform/Instance/SingleInstance.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vorlane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto message = OpenMessageCodec::decode(bytes);
    if (!message) return 0;
    if (!OpenMessageCodec::isComplete(bytes)) std::abort();
    if (message->file) {
        const std::string path = message->file->string();
        if (path.empty() || path.front() != '/' || !utf8::isValid(path) || path.find('\0') != std::string::npos)
            std::abort();
    }
    if (OpenMessageCodec::decode(OpenMessageCodec::encode(*message)) != message) std::abort();
    return 0;
}
