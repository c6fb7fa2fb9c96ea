#include "Core/FileURL.h"

#include <array>

namespace vorlane::FileURL {

namespace {

// Bytes a path keeps as they are in a fully encoded URL: the unreserved characters, the
// sub-delimiters, ':', '@', '/' and the brackets. Everything else is written as %XX.
constexpr bool keptInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/': case '[': case ']':
        return true;
    default:
        return false;
    }
}

// Bytes a strict reader refuses anywhere in a URL: controls, space, DEL and the characters that
// must always be encoded.
constexpr bool forbiddenInURL(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return true;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

std::string fromPath(const std::filesystem::path& path, bool isFolder) {
    std::string local = path.lexically_normal().string();
    if (isFolder && (local.empty() || local.back() != '/')) local += '/';
    static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string out = "file://";
    out.reserve(out.size() + local.size() * 3);
    for (const char ch : local) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInPath(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::filesystem::path> toPath(std::string_view url) {
    for (const char c : url)
        if (forbiddenInURL(static_cast<unsigned char>(c))) return std::nullopt;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringCase(url.substr(0, colon), "file")) return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));   // the path alone, without query or fragment

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (const std::size_t port = authority.rfind(':'); port != std::string_view::npos &&
                                                             authority.find(']') == std::string_view::npos)
            authority = authority.substr(0, port);
        // Only this machine: no host, or "localhost".
        if (!authority.empty() && !equalsIgnoringCase(authority, "localhost")) return std::nullopt;
    }
    if (!rest.starts_with('/')) return std::nullopt;

    std::string out;
    out.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (out.find('\0') != std::string::npos) return std::nullopt;   // "%00" names no file
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return std::filesystem::path(out);
}

}  // namespace vorlane::FileURL
