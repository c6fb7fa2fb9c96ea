#pragma once

#include <QFileDialog>

#include <filesystem>
#include <memory>
#include <optional>

class QFileIconProvider;

class QWidget;

namespace vorlane {

// Open Video...: the desktop's file dialog for one existing movie (any video type, MPEG-4 or
// QuickTime). Not yet shown.
QFileDialog* makeOpenVideoDialog(QWidget* parent);

// Open Project...: Qt's own dialog, in which a ".vorlane" package is chosen as one item: choosing
// the folder (Open with it selected) chooses the package, and a "project.json" chosen inside one
// stands for its package. Entering a package by a double click stays possible.
class OpenProjectDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit OpenProjectDialog(QWidget* parent = nullptr);
    ~OpenProjectDialog() override;

    // The package chosen; none before an accept.
    const std::optional<std::filesystem::path>& chosenPackage() const { return m_chosen; }

    // The package a chosen path stands for: the path itself when it is a ".vorlane" folder, the
    // folder around a "project.json", none otherwise.
    static std::optional<std::filesystem::path> packageFor(const std::filesystem::path& chosen);

    void accept() override;

private:
    std::optional<std::filesystem::path> m_chosen;
    std::unique_ptr<QFileIconProvider> m_icons;
};

}  // namespace vorlane
