#include "App/Studio/OpenRequests.h"

#include "Core/L10n.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vorlane {

namespace {

// "scheme:" in front of an argument that is no path: the URL forms the desktop might pass.
bool looksLikeUrl(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.front() == '/') return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::vector<OpenArgument> OpenRequests::fileArguments(const std::vector<std::string>& arguments,
                                                      const std::filesystem::path& workingFolder) {
    std::vector<OpenArgument> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.empty() || (!optionsEnded && argument.front() == '-')) continue;
        OpenArgument file{argument, std::nullopt, {}};
        if (looksLikeUrl(argument)) {
            const QUrl url(QString::fromStdString(argument), QUrl::StrictMode);
            const QString host = url.host();
            if (url.isValid() && url.isLocalFile() && (host.isEmpty() || host == QStringLiteral("localhost"))) {
                // "file://", "file:clip.mp4" and a path with an encoded NUL name no file.
                const std::string path = url.path(QUrl::FullyDecoded).toStdString();
                if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
                    file.refusal = L10n::format("content.error.not_a_file", "\u201C%@\u201D is not a file Tessary can open.",
                                                argument);
                else
                    file.file = std::filesystem::path(path).lexically_normal();
            } else {
                file.refusal = notLocalMessage(argument);
            }
        } else {
            const std::filesystem::path path(argument);
            file.file = (path.is_absolute() ? path : workingFolder / path).lexically_normal();
        }
        files.push_back(std::move(file));
    }
    return files;
}

bool OpenRequests::asksForNewRecording(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == kNewRecordingArgument) return true;
    }
    return false;
}

std::optional<std::string> OpenRequests::problem(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    std::string reason;
    if (error || !std::filesystem::exists(status))
        reason = L10n::format("content.error.file_not_found",
                              "The file \u201C%@\u201D couldn\u2019t be opened because it doesn\u2019t exist.", file.string());
    else if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
        reason = L10n::format("content.error.not_a_file", "\u201C%@\u201D is not a file Tessary can open.", file.string());
    else
        return std::nullopt;
    // Said as the open or the import it would have become says its failures.
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".vorlane") return L10n::format("content.error.open_project", "Failed to open project: %@", reason);
    return L10n::format("content.error.open_video", "Failed to open video: %@", reason);
}

std::string OpenRequests::notLocalMessage(const std::string& original) {
    return L10n::format("content.error.not_local_file", "\u201C%@\u201D is not a file on this computer. Tessary opens local files only.",
                        original);
}

}  // namespace vorlane
