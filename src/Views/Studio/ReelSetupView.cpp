#include "Views/Studio/ReelSetupView.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Views/Studio/StudioWidgets.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vorlane {

using studio::plainLabel;
using studio::systemFont;

namespace {

// The sheet's title and its sections' labels.
constexpr int kTitleTextSize = 24;
constexpr int kSectionTextSize = 14;

QPushButton* button(const QString& text, const char* symbol = nullptr) {
    auto* made = new QPushButton(text);
    made->setAutoDefault(false);
    if (symbol) TokenColors::setSymbol(made, QString::fromLatin1(symbol), 14, DesignColors::studioText());
    return made;
}

QWidget* heading(const char* symbol, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xs);
    auto* icon = new QLabel;
    TokenColors::setSymbol(icon, QString::fromLatin1(symbol), 14, DesignColors::studioText());
    layout->addWidget(icon);
    auto* label = plainLabel(text, systemFont(kSectionTextSize, QFont::DemiBold));
    label->setAccessibleName(text);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

bool ReelSetupView::isOpenableRequirementsURL(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

ReelSetupView::ReelSetupView(ChooseVideo chooseVideo, QString requirementsURL, QWidget* parent)
    : QDialog(parent), m_pick(std::move(chooseVideo)), m_requirementsURL(std::move(requirementsURL)) {
    setObjectName(QStringLiteral("reelSetup"));
    setWindowTitle(UiText::string("Create a Reel"));
    setFixedWidth(560);
    setFont(systemFont(TextSize::body));
    setAutoFillBackground(true);
    TokenColors::setColor(this, QPalette::Window, DesignColors::studioPanel());
    TokenColors::setColor(this, QPalette::WindowText, DesignColors::studioText());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::sheetPadding, Spacing::sheetPadding, Spacing::sheetPadding, Spacing::sheetPadding);
    column->setSpacing(Spacing::xxxl);

    auto* header = new QVBoxLayout;
    header->setSpacing(Spacing::sm);
    auto* title = plainLabel(UiText::string("Create a Reel"), systemFont(kTitleTextSize, QFont::DemiBold));
    title->setObjectName(QStringLiteral("reelTitle"));
    header->addWidget(title);
    header->addWidget(plainLabel(UiText::string("Start with a phone video or record your iPhone screen."), font(), true));
    auto* format = heading("rectangle.portrait", UiText::string("9:16 \u00b7 1080 \u00d7 1920 \u00b7 MP4"));
    for (auto* label : format->findChildren<QLabel*>()) label->setFont(systemFont(TextSize::callout, QFont::Medium));
    format->setContentsMargins(0, Spacing::xxs, 0, 0);
    header->addWidget(format);
    column->addLayout(header);

    auto* import = new QVBoxLayout;
    import->setSpacing(Spacing::md);
    import->addWidget(heading("video", UiText::string("Import a phone video")));
    import->addWidget(plainLabel(UiText::string("Record with your phone\u2019s camera or screen recorder. Copy or save the video to "
                                        "this computer, then choose it here."),
                                 font(), true));
    m_chooseVideo = button(UiText::string("Choose video\u2026"), "square.and.arrow.down");
    m_chooseVideo->setDefault(true);   // Return
    connect(m_chooseVideo, &QPushButton::clicked, this, &ReelSetupView::chooseVideo);
    import->addWidget(m_chooseVideo, 0, Qt::AlignLeft);
    column->addLayout(import);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* mirroring = new QVBoxLayout;
    mirroring->setSpacing(Spacing::md);
    mirroring->addWidget(heading("iphone", UiText::string("Record your iPhone screen")));
    mirroring->addWidget(plainLabel(QStringLiteral("Connect your iPhone in Apple\u2019s iPhone Mirroring app first. Then choose "
                                                   "its window in the recorder and start when you\u2019re ready."),
                                    font(), true));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::md);
    m_openMirroring = button(UiText::string("Open iPhone Mirroring"));
    connect(m_openMirroring, &QPushButton::clicked, this, &ReelSetupView::openMirroring);
    m_chooseWindow = button(UiText::string("Choose a window\u2026"), "macwindow");
    connect(m_chooseWindow, &QPushButton::clicked, this, &ReelSetupView::windowChosen);
    buttons->addWidget(m_openMirroring);
    buttons->addWidget(m_chooseWindow);
    buttons->addStretch(1);
    mirroring->addLayout(buttons);
    m_link = new QPushButton(UiText::string("iPhone Mirroring requirements"));
    m_link->setObjectName(QStringLiteral("requirementsLink"));
    m_link->setFlat(true);
    m_link->setAutoDefault(false);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setFont(systemFont(TextSize::callout));
    TokenColors::setColor(m_link, QPalette::ButtonText, DesignColors::studioAccent());
    m_link->setEnabled(isOpenableRequirementsURL(m_requirementsURL));
    connect(m_link, &QPushButton::clicked, this, [this] {
        if (isOpenableRequirementsURL(m_requirementsURL)) QDesktopServices::openUrl(QUrl(m_requirementsURL, QUrl::StrictMode));
    });
    mirroring->addWidget(m_link, 0, Qt::AlignLeft);
    column->addLayout(mirroring);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = button(UiText::string("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &ReelSetupView::reject);
    bottom->addWidget(m_cancel);
    column->addLayout(bottom);

    // Escape and closing the sheet are Cancel.
    connect(this, &QDialog::rejected, this, &ReelSetupView::cancelled);
}

void ReelSetupView::chooseVideo() {
    if (!m_pick) return;
    if (const auto file = m_pick()) emit videoChosen(*file);
}

void ReelSetupView::openMirroring() {
    if (m_alert) return;
    // No phone-mirroring program exists for this desktop: the missing-application road.
    auto* alert = new QMessageBox(QMessageBox::Warning, UiText::string("Couldn\u2019t open iPhone Mirroring"),
                                  QStringLiteral("iPhone Mirroring isn\u2019t available on this computer. Check Apple\u2019s "
                                                 "requirements, or import a video from your phone."),
                                  QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("mirroringAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(UiText::string("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_alert = alert;
    connect(alert, &QDialog::finished, this, [this] { m_alert = nullptr; });
    alert->open();
}

}  // namespace vorlane
