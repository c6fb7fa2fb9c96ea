#include "Voice/Multipart.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Voice/VoiceError.h"

#include <cerrno>
#include <fstream>
#include <limits>

namespace vorlane {

namespace {

constexpr std::string_view kCrlf = "\r\n";

bool isSafeHeaderWord(std::string_view text) {
    return text.find_first_of("\"\r\n") == std::string_view::npos;
}

void append(QByteArray& body, std::string_view text) { body.append(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

Multipart Multipart::make(const std::vector<std::pair<std::string, std::string>>& fields, const File& file,
                          std::string boundary) {
    if (boundary.empty()) boundary = "Tessary-" + Uuid::random().toString();
    const std::string filename = file.path.filename().string();
    bool safe = isSafeHeaderWord(file.partName) && isSafeHeaderWord(filename) && isSafeHeaderWord(file.contentType);
    for (const auto& [name, value] : fields) safe = safe && isSafeHeaderWord(name);
    if (!safe) throw VoiceError::failed("The upload has a name with quotes or line breaks in it.");

    QByteArray head;
    for (const auto& [name, value] : fields) {
        append(head, "--" + boundary + std::string(kCrlf));
        append(head, "Content-Disposition: form-data; name=\"" + name + "\"" + std::string(kCrlf) + std::string(kCrlf));
        append(head, value + std::string(kCrlf));
    }
    append(head, "--" + boundary + std::string(kCrlf));
    append(head, "Content-Disposition: form-data; name=\"" + file.partName + "\"; filename=\"" + filename + "\"" +
                     std::string(kCrlf));
    append(head, "Content-Type: " + file.contentType + std::string(kCrlf) + std::string(kCrlf));
    const std::string tail = std::string(kCrlf) + "--" + boundary + "--" + std::string(kCrlf);

    std::ifstream in(file.path, std::ios::binary | std::ios::ate);
    if (!in) throw FileAccessError(file.path, "open", errno ? errno : ENOENT);
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileAccessError(file.path, "read", errno ? errno : EIO);
    const auto total = static_cast<qsizetype>(head.size()) + static_cast<qsizetype>(size) + static_cast<qsizetype>(tail.size());
    if (size > std::numeric_limits<qsizetype>::max() / 2) throw FileAccessError(file.path, "read", EFBIG);

    Multipart result;
    result.body.reserve(total);
    result.body.append(head);
    result.body.resize(head.size() + static_cast<qsizetype>(size));
    in.seekg(0);
    if (size > 0 && !in.read(result.body.data() + head.size(), size)) throw FileAccessError(file.path, "read", errno ? errno : EIO);
    append(result.body, tail);
    result.contentType = QByteArray("multipart/form-data; boundary=") + QByteArray::fromStdString(boundary);
    return result;
}

}  // namespace vorlane
