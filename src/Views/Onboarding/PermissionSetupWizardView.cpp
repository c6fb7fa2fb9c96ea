#include "Views/Onboarding/PermissionSetupWizardView.h"

#include "Core/L10n.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/AnimationTokens.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "Views/Onboarding/PermissionStatusBadge.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

// Between the header, the permission list and the buttons.
constexpr int kPartSpacing = 32;
constexpr int kDividerIndent = 52;   // a divider starts under the rows' text, past the icon

using Status = PermissionsManager::PermissionStatus;

QString symbolOf(PermissionStep step) {
    switch (step) {
    case PermissionStep::screenRecording: return QStringLiteral("rectangle.inset.filled.and.person.filled");
    case PermissionStep::microphone: return QStringLiteral("mic.fill");
    case PermissionStep::inputMonitoring: return QStringLiteral("keyboard");
    case PermissionStep::accessibility: return QStringLiteral("accessibility");
    }
    return {};
}

// The rounded list plate behind the rows.
class ListPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), CornerRadius::xxl, CornerRadius::xxl);
        painter.fillPath(path, DesignColors::controlBackground().current());
    }
};

QPushButton* linkButton(const QString& text, const char* objectName) {
    auto* link = new QPushButton(text);
    link->setObjectName(QString::fromLatin1(objectName));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    TokenColors::setColor(link, QPalette::ButtonText, DesignColors::studioAccent());
    return link;
}

}  // namespace

PermissionSetupWizardView::PermissionSetupWizardView(PermissionsManager& permissionsManager,
                                                     PermissionWizardViewModel::Services services,
                                                     std::function<void()> onComplete, std::function<void()> onCancel,
                                                     QWidget* parent)
    : QWidget(parent),
      m_viewModel(new PermissionWizardViewModel(permissionsManager, std::move(services), this)),
      m_onComplete(std::move(onComplete)),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("permissionSetupWizard"));
    setAutoFillBackground(true);
    TokenColors::setColor(this, QPalette::Window, DesignColors::windowBackground());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::screenPadding, 0, Spacing::screenPadding, 0);
    column->setSpacing(kPartSpacing);
    column->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(Spacing::lg);
    auto* symbol = new QLabel;
    TokenColors::setSymbol(symbol, QStringLiteral("film.stack"), 48, DesignColors::studioAccent());
    header->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = plainLabel(UiText::string("Ready to record"), Typography::displayLarge());
    title->setAlignment(Qt::AlignHCenter);
    header->addWidget(title);
    auto* subtitle = plainLabel(UiText::string("Allow screen access. Enhanced tracking is optional."), Typography::text(TextSize::title3), true);
    subtitle->setAlignment(Qt::AlignHCenter);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto* list = new ListPlate;
    list->setObjectName(QStringLiteral("permissionList"));
    list->setMaximumWidth(520);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (PermissionStep step : kPermissionSteps) {
        rows->addWidget(makeRow(step));
        if (step == PermissionStep::accessibility) break;
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        TokenColors::setStyleSheet(divider, [] { return QStringLiteral("color: %1").arg(DesignColors::studioStroke().current().name()); });
        auto* indented = new QHBoxLayout;
        indented->setContentsMargins(kDividerIndent, 0, 0, 0);
        indented->addWidget(divider);
        rows->addLayout(indented);
    }
    column->addWidget(list, 0, Qt::AlignHCenter);
    list->setMinimumWidth(520);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(Spacing::lg);
    m_primary = new StudioButton(UiText::string("Choose what to record"), true);
    m_primary->setObjectName(QStringLiteral("chooseWhatToRecord"));
    m_primary->setMinimumHeight(36);
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_onComplete) m_onComplete();
    });
    actions->addWidget(m_primary, 0, Qt::AlignHCenter);

    m_restarting = new QWidget;
    m_restarting->setObjectName(QStringLiteral("restartingIndicator"));
    auto* restartingRow = new QHBoxLayout(m_restarting);
    restartingRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    restartingRow->addWidget(spinner, 0, Qt::AlignVCenter);
    QLabel* restartingText = plainLabel(UiText::string("Screen Recording is on. Restarting Tessary…"), QFont());
    restartingText->setWordWrap(false);
    restartingRow->addWidget(restartingText, 0, Qt::AlignVCenter);
    actions->addWidget(m_restarting, 0, Qt::AlignHCenter);

    m_restartLink = linkButton(UiText::string("Already turned on? Restart Tessary"), "restartLink");
    connect(m_restartLink, &QPushButton::clicked, m_viewModel, &PermissionWizardViewModel::relaunchNow);
    actions->addWidget(m_restartLink, 0, Qt::AlignHCenter);

    auto* optional = plainLabel(UiText::string("Without tracking, you can still record and edit zooms manually."),
                                Typography::callout(), true);
    optional->setAlignment(Qt::AlignHCenter);
    actions->addWidget(optional);

    if (m_onCancel) {
        m_back = linkButton(UiText::string("Back to projects"), "backToProjects");
        connect(m_back, &QPushButton::clicked, this, [this] { m_onCancel(); });
        actions->addWidget(m_back, 0, Qt::AlignHCenter);
    }
    column->addLayout(actions);
    column->addStretch(1);

    connect(m_viewModel, &PermissionWizardViewModel::changed, this, &PermissionSetupWizardView::refresh);
    connect(m_viewModel, &PermissionWizardViewModel::isRestartingChanged, this, &PermissionSetupWizardView::refresh);
    refresh();
}

PermissionSetupWizardView::~PermissionSetupWizardView() = default;

QWidget* PermissionSetupWizardView::makeRow(PermissionStep step) {
    Row& parts = m_rows[static_cast<size_t>(step)];
    parts.row = new QWidget;
    parts.row->setObjectName(QStringLiteral("permissionRow%1").arg(static_cast<int>(step)));
    auto* row = new QHBoxLayout(parts.row);
    row->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::lg);
    row->setSpacing(Spacing::lg);

    auto* icon = new QLabel;
    TokenColors::setSymbol(icon, symbolOf(step), 20, DesignColors::studioAccent());
    icon->setFixedWidth(32);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxxs);
    const QString suffix = step == PermissionStep::screenRecording ? QStringLiteral(" · Required")
                                                                   : QStringLiteral(" · Optional");
    texts->addWidget(plainLabel(QString::fromStdString(permissionStepTitle(step)) + suffix, Typography::heading()));
    texts->addWidget(plainLabel(QString::fromStdString(permissionStepDescription(step)), Typography::caption(), true));
    if (step == PermissionStep::screenRecording || step == PermissionStep::inputMonitoring) {
        parts.note = plainLabel(UiText::string("onboarding.permission.restart_required",
                                               "May require restart after enabling"),
                                Typography::footnote());
        QPalette palette = parts.note->palette();
        palette.setColor(QPalette::WindowText, OverlayColors::warning());
        parts.note->setPalette(palette);
        texts->addWidget(parts.note);
    }
    row->addLayout(texts, 1);

    parts.trailing = new QWidget;
    auto* trailing = new QHBoxLayout(parts.trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    parts.badge = new PermissionStatusBadge(Status::granted);
    trailing->addWidget(parts.badge, 0, Qt::AlignVCenter);
    parts.grant = new StudioButton(UiText::string("onboarding.permission.grant", "Grant"), true);
    parts.grant->setObjectName(QStringLiteral("grant%1").arg(static_cast<int>(step)));
    connect(parts.grant, &QAbstractButton::clicked, m_viewModel, [this, step] { m_viewModel->requestPermission(step); });
    trailing->addWidget(parts.grant, 0, Qt::AlignVCenter);
    auto* fade = new QGraphicsOpacityEffect(parts.trailing);
    fade->setOpacity(1.0);
    parts.trailing->setGraphicsEffect(fade);
    parts.fade = std::make_shared<MotionSafeAnimation>(fade, "opacity");
    row->addWidget(parts.trailing, 0, Qt::AlignVCenter);
    return parts.row;
}

void PermissionSetupWizardView::refresh() {
    for (PermissionStep step : kPermissionSteps) {
        Row& parts = m_rows[static_cast<size_t>(step)];
        const bool granted = m_viewModel->status(step) == Status::granted;
        parts.badge->setVisible(granted);
        parts.grant->setVisible(!granted);
        if (parts.note) parts.note->setVisible(!granted);
        if (parts.shownGranted && *parts.shownGranted != granted) {
            auto* fade = static_cast<QGraphicsOpacityEffect*>(parts.trailing->graphicsEffect());
            fade->setOpacity(0.0);
            parts.fade->animateTo(1.0, &AnimationTokens::standard());
        }
        parts.shownGranted = granted;
        parts.row->setAccessibleName(
            QString::fromStdString(L10n::permissionAccessibilityLabel(permissionStepTitle(step), granted)));
    }
    const bool screenGranted = m_viewModel->status(PermissionStep::screenRecording) == Status::granted;
    const bool restarting = m_viewModel->isRestarting();
    m_primary->setVisible(!restarting);
    m_primary->setEnabled(screenGranted);
    m_restarting->setVisible(restarting);
    m_restartLink->setVisible(!screenGranted && !restarting);
}

void PermissionSetupWizardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_viewModel->isPolling()) m_viewModel->startPolling();
}

void PermissionSetupWizardView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_viewModel->stopPolling();
}

}  // namespace vorlane
