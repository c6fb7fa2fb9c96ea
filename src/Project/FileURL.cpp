#include "Project/FileURL.h"

#include <QString>
#include <QUrl>

namespace vorlane::FileURL {

std::string fromPath(const std::filesystem::path& path, bool isFolder) {
    QString local = QString::fromStdString(path.lexically_normal().string());
    if (isFolder && !local.endsWith(u'/')) local += u'/';
    return QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::filesystem::path> toPath(std::string_view url) {
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("file")) return std::nullopt;
    if (!parsed.host().isEmpty() && parsed.host() != QLatin1String("localhost")) return std::nullopt;
    // The path alone: toLocalFile() would turn "file://localhost/x" into the network path "//localhost/x".
    const QString local = parsed.path(QUrl::FullyDecoded);
    if (!local.startsWith(u'/')) return std::nullopt;
    std::string out = local.toStdString();
    if (out.find('\0') != std::string::npos) return std::nullopt;   // "%00" names no file
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return std::filesystem::path(out);
}

}  // namespace vorlane::FileURL
