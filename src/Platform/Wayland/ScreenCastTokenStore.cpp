#include "Platform/Wayland/ScreenCastTokenStore.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"

#include <algorithm>
#include <unistd.h>

namespace vorlane {

namespace {

constexpr std::uintmax_t kMaxTokenBytes = 1024;

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
    std::string host(name);
    // Only what is safe in a file name.
    std::replace_if(host.begin(), host.end(), [](char c) { return !(std::isalnum((unsigned char)c) || c == '-' || c == '.'); }, '_');
    if (host.front() == '.') host.front() = '_';
    return host;
}

// A token as portals make them: printable ASCII without spaces.
bool isToken(const std::string& text) {
    return !text.empty() && text.size() <= kMaxTokenBytes &&
        std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

}  // namespace

ScreenCastTokenStore::ScreenCastTokenStore(std::filesystem::path folder)
    : m_folder(folder.empty() ? StandardFolders::applicationSupport() / "ScreenCast" : std::move(folder)) {}

std::filesystem::path ScreenCastTokenStore::file() const { return m_folder / ("restore-token-" + hostName()); }

std::optional<std::string> ScreenCastTokenStore::load() const {
    std::error_code error;
    if (!std::filesystem::exists(file(), error)) return std::nullopt;
    try {
        std::string text = readFileLimited(file(), kMaxTokenBytes + 1);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (isToken(text)) return text;
        Log::capture().warning("The kept screen-cast token is malformed and is not used: %s", file());
    } catch (const std::exception& e) {
        Log::capture().warning("The kept screen-cast token could not be read: %s", e.what());
    }
    return std::nullopt;
}

void ScreenCastTokenStore::save(const std::string& token) const {
    try {
        if (token.empty()) {
            std::error_code ignored;
            std::filesystem::remove(file(), ignored);
            return;
        }
        if (!isToken(token)) {
            Log::capture().warning("The portal gave a malformed restore token; it is not kept");
            return;
        }
        std::filesystem::create_directories(m_folder);
        writeFileAtomically(file(), token + "\n", 0600);
    } catch (const std::exception& e) {
        Log::capture().warning("The screen-cast token could not be kept: %s", e.what());
    }
}

}  // namespace vorlane
