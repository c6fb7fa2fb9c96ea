#include "Views/Studio/MainWelcomeView.h"

#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vorlane {

using studio::plainLabel;
using studio::systemFont;

namespace fs = std::filesystem;

namespace {

// The welcome line under the symbol.
constexpr int kTitleTextSize = 22;

// The 12 px accent outline, 12 px in from the edges, over everything while a file drag hovers.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dropOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(DesignColors::studioAccent().current(), 2);
        painter.setPen(pen);
        // Stroked inside its border: the 2 px line lies within the inset rectangle.
        const QRectF shape = QRectF(rect()).adjusted(12 + 1, 12 + 1, -12 - 1, -12 - 1);
        painter.drawRoundedRect(shape, CornerRadius::xxl, CornerRadius::xxl);
    }
};

}  // namespace

std::optional<MainWelcomeView::DropOutcome> MainWelcomeView::decideDrop(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty()) return std::nullopt;
    const QUrl& first = urls.front();
    DropOutcome refused{DropOutcome::Kind::refused, {}, QString::fromLatin1(kNotReadable)};
    if (!first.isLocalFile()) return refused;
    std::error_code error;
    const fs::path file = fs::canonical(fs::path(first.toLocalFile().toStdString()), error);
    if (error) return refused;
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".vorlane") {
        if (!fs::is_directory(file, error)) return refused;
        return DropOutcome{DropOutcome::Kind::openProject, file, {}};
    }
    if (extension == ".mov" || extension == ".mp4" || extension == ".m4v" || extension == ".mpeg4") {
        // A pipe or a device would block or never end as a video source.
        if (!fs::is_regular_file(file, error)) return refused;
        return DropOutcome{DropOutcome::Kind::openVideo, file, {}};
    }
    return DropOutcome{DropOutcome::Kind::refused, {}, QString::fromLatin1(kUnsupported)};
}

MainWelcomeView::MainWelcomeView(StudioViewModel* projects, studio::StudioPickers::Picker chooseVideo,
                                 Actions actions, QWidget* parent)
    : QWidget(parent), m_projects(projects), m_chooseVideo(std::move(chooseVideo)), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("welcome"));
    setMinimumSize(780, 650);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    TokenColors::setColor(this, QPalette::Window, DesignColors::windowBackground());
    TokenColors::setColor(this, QPalette::WindowText, DesignColors::studioText());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::screenPadding, Spacing::screenPadding, Spacing::screenPadding, Spacing::screenPadding);
    column->setSpacing(Spacing::xl);
    column->addStretch(1);
    auto* symbol = new QLabel;
    TokenColors::setSymbol(symbol, QStringLiteral("rectangle.on.rectangle"), 46, DesignColors::studioSecondary());
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    m_title = plainLabel({}, systemFont(kTitleTextSize, QFont::Medium));
    m_title->setObjectName(QStringLiteral("welcomeTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    auto* lead = plainLabel(UiText::string("Record a screen or window, then add smooth zooms,\na background and your finishing touches."),
                            font(), true);
    lead->setAlignment(Qt::AlignCenter);
    column->addWidget(lead);

    column->addSpacing(Spacing::sm);
    auto* record = new StudioButton(UiText::string("New recording"), true);
    record->setObjectName(QStringLiteral("welcomeNewRecording"));
    record->setIcon(SymbolImage::pixmap(QStringLiteral("record.circle"), 16, Qt::white));
    record->setMinimumHeight(36);
    connect(record, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onStartRecording) m_actions.onStartRecording();
    });
    column->addWidget(record, 0, Qt::AlignHCenter);

    auto* import = new QPushButton(UiText::string("Import an existing video"));
    import->setObjectName(QStringLiteral("importExistingVideo"));
    import->setFlat(true);
    import->setCursor(Qt::PointingHandCursor);
    TokenColors::setColor(import, QPalette::ButtonText, DesignColors::studioAccent());
    connect(import, &QPushButton::clicked, this, [this] {
        if (!m_chooseVideo) return;
        if (auto file = m_chooseVideo(); file && m_actions.onOpenVideo) m_actions.onOpenVideo(*file);
    });
    column->addWidget(import, 0, Qt::AlignHCenter);

    column->addSpacing(Spacing::xxxl);
    auto* hint = plainLabel(UiText::string("Drop a .mov, .mp4 or .vorlane project anywhere to open it. Everything stays on this computer."),
                            font(), true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);

    m_outline = new DropOutline(this);
    m_outline->hide();

    if (m_projects) connect(m_projects, &StudioViewModel::recentProjectsChanged, this, &MainWelcomeView::refreshTitle);
    refreshTitle();
}

void MainWelcomeView::refreshTitle() {
    const bool empty = !m_projects || !m_projects->hasRecentProjects();
    m_title->setText(empty ? UiText::string("Make your first recording") : UiText::string("Pick a project or start a new recording"));
}

void MainWelcomeView::setDragging(bool dragging) {
    m_dragging = dragging;
    m_outline->setGeometry(rect());
    m_outline->setVisible(dragging);
    if (dragging) m_outline->raise();
}

void MainWelcomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_outline) m_outline->setGeometry(rect());
}

void MainWelcomeView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDragging(true);
}

void MainWelcomeView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDragging(false);
}

void MainWelcomeView::dropEvent(QDropEvent* event) {
    setDragging(false);
    if (handleDrop(*event->mimeData())) event->acceptProposedAction();
}

bool MainWelcomeView::handleDrop(const QMimeData& data) {
    const std::optional<DropOutcome> outcome = decideDrop(data);
    if (!outcome) return false;
    switch (outcome->kind) {
    case DropOutcome::Kind::openProject:
        if (m_actions.onOpenProject) m_actions.onOpenProject(outcome->file);
        break;
    case DropOutcome::Kind::openVideo:
        if (m_actions.onOpenVideo) m_actions.onOpenVideo(outcome->file);
        break;
    case DropOutcome::Kind::refused: showImportError(outcome->message); break;
    }
    return true;
}

void MainWelcomeView::showImportError(const QString& message) {
    if (m_alert) m_alert->close();
    auto* alert = new QMessageBox(QMessageBox::Warning, UiText::string("Couldn\u2019t open this file"), message,
                                  QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("importErrorAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(UiText::string("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_alert = alert;
    alert->open();
}

}  // namespace vorlane
