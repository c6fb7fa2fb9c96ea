#include "Shell/OpenDialogs.h"

#include "Core/L10n.h"

#include <QFileIconProvider>
#include <QLineEdit>
#include <QMimeDatabase>

#include <algorithm>
#include <cctype>

namespace vorlane {

namespace {

QString filter(const QString& name, QStringList globs) {
    globs.removeDuplicates();
    return name + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool hasPackageExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".vorlane";
}

// ".vorlane" folders show with a document's icon: each is one project.
class PackageIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir() && hasPackageExtension(info.fileName().toStdString())) return QFileIconProvider::icon(File);
        return QFileIconProvider::icon(info);
    }
    using QFileIconProvider::icon;
};

}  // namespace

QFileDialog* makeOpenVideoDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QString::fromStdString(L10n::string("app.menu.open_video", "Open Video...")).remove(QStringLiteral("...")));
    dialog->setObjectName(QStringLiteral("openVideo"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const QMimeDatabase mimes;
    QStringList movies;
    for (const QMimeType& type : mimes.allMimeTypes())
        if (type.name().startsWith(QStringLiteral("video/"))) movies += type.globPatterns();
    dialog->setNameFilters({filter(QStringLiteral("Movies"), movies),
                            filter(QStringLiteral("MPEG-4 movies"), mimes.mimeTypeForName(QStringLiteral("video/mp4")).globPatterns()),
                            filter(QStringLiteral("QuickTime movies"), mimes.mimeTypeForName(QStringLiteral("video/quicktime")).globPatterns())});
    return dialog;
}

OpenProjectDialog::OpenProjectDialog(QWidget* parent)
    : QFileDialog(parent, QString::fromStdString(L10n::string("app.menu.open_project", "Open Project...")).remove(QStringLiteral("..."))) {
    setObjectName(QStringLiteral("openProject"));
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilter(QStringLiteral("Tessary projects (*.vorlane project.json)"));
    m_icons = std::make_unique<PackageIconProvider>();
    setIconProvider(m_icons.get());
}

OpenProjectDialog::~OpenProjectDialog() = default;

std::optional<std::filesystem::path> OpenProjectDialog::packageFor(const std::filesystem::path& chosen) {
    const std::filesystem::path path = chosen.lexically_normal();
    std::error_code error;
    if (hasPackageExtension(path) && std::filesystem::is_directory(path, error)) return path;
    if (path.filename() == "project.json" && hasPackageExtension(path.parent_path())) return path.parent_path();
    return std::nullopt;
}

void OpenProjectDialog::accept() {
    QStringList files = selectedFiles();
    if (const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && files.isEmpty()) {
        files = {directory().absoluteFilePath(name->text())};
    }
    if (files.size() == 1) {
        if (auto package = packageFor(files.front().toStdString())) {
            m_chosen = package;
            QDialog::accept();   // not QFileDialog's: it would enter the folder
            return;
        }
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) m_chosen = packageFor(selectedFiles().front().toStdString());
}

}  // namespace vorlane
