#include "Views/Settings/GeneralSettingsView.h"

#include "App/State/AppLanguageManager.h"
#include "Core/L10n.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace vorlane {

namespace {

QLabel* textLabel(const QString& text, bool secondary = false) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The application palette's secondary text colour (placeholder text): it follows a theme change,
    // where a colour set on the label would stay the one of the theme it was made in.
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

constexpr const char* kThemes[][2] = {{"system", "System"}, {"light", "Light"}, {"dark", "Dark"}};

}  // namespace

std::vector<GeneralSettingsView::LanguagePickerOption>
GeneralSettingsView::languagePickerOptions(const std::vector<AppLanguage>& supportedLanguages) {
    std::vector<LanguagePickerOption> options;
    for (AppLanguage language : supportedLanguages) {
        std::string title;
        switch (language) {
        case AppLanguage::systemDefault: title = L10n::string("common.system_default", "System Default"); break;
        case AppLanguage::english: title = "English"; break;
        case AppLanguage::korean: title = "\uD55C\uAD6D\uC5B4"; break;
        case AppLanguage::japanese: title = "\u65E5\u672C\u8A9E"; break;
        case AppLanguage::simplifiedChinese: title = "\u7B80\u4F53\u4E2D\u6587"; break;
        case AppLanguage::french: title = "Fran\u00E7ais"; break;
        case AppLanguage::german: title = "Deutsch"; break;
        }
        options.push_back({language, std::move(title)});
    }
    return options;
}

GeneralSettingsView::GeneralSettingsView(Services services, QWidget* parent) : QTabWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("generalSettings"));
    setFixedSize(kWidth, kHeight);

    // General
    auto* general = new QWidget;
    auto* form = new QVBoxLayout(general);
    form->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    form->setSpacing(Spacing::xl);

    auto* appearance = new QGroupBox(UiText::string("Appearance"));
    auto* themeRow = new QHBoxLayout(appearance);
    themeRow->addWidget(textLabel(UiText::string("Theme")));
    themeRow->addStretch(1);
    m_themePicker = new QButtonGroup(this);
    m_themePicker->setExclusive(true);
    auto* segmentsBox = new QWidget;
    DesignTheme::segmented(segmentsBox);
    auto* segments = new QHBoxLayout(segmentsBox);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (const auto& [value, title] : kThemes) {
        auto* button = new QPushButton(UiText::string(title));
        button->setObjectName(QStringLiteral("theme.") + QString::fromLatin1(value));
        button->setCheckable(true);
        m_themePicker->addButton(button);
        segments->addWidget(button);
        const std::string stored = value;
        // Toggled, not clicked: assistive technology checks the button without a click.
        connect(button, &QPushButton::toggled, this, [this, stored](bool checked) {
            if (checked) chooseTheme(stored);
        });
    }
    themeRow->addWidget(segmentsBox);
    form->addWidget(appearance);

    auto* language = new QGroupBox(UiText::string("Language"));
    auto* languageColumn = new QVBoxLayout(language);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(textLabel(UiText::string("App language")));
    languageRow->addStretch(1);
    m_languagePicker = new QComboBox;
    m_languagePicker->setObjectName(QStringLiteral("appLanguage"));
    m_languagePicker->setAccessibleName(UiText::string("App language"));
    if (m_services.languageManager)
        m_options = languagePickerOptions(AppLanguageManager::supportedAppLanguages(m_services.languageManager->bundle()));
    for (const LanguagePickerOption& option : m_options) m_languagePicker->addItem(QString::fromStdString(option.title));
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_options.size()) chooseLanguage(m_options[static_cast<std::size_t>(index)].language);
    });
    languageRow->addWidget(m_languagePicker);
    languageColumn->addLayout(languageRow);
    languageColumn->addWidget(textLabel(UiText::string("Changing language will ask you to save unfinished edits."), true));
    form->addWidget(language);

    auto* recordings = new QGroupBox(UiText::string("Your recordings"));
    auto* notes = new QVBoxLayout(recordings);
    notes->addWidget(textLabel(UiText::string("Video processing happens locally. Project packages include their media, so you can move them together.")));
    notes->addWidget(textLabel(UiText::string("Screen access is requested when you record. Microphone and camera access are optional."), true));
    if (!m_services.hasRecordingHotkey) {
        auto* hotkey = textLabel(UiText::string(
            "settings.recordings.no_hotkey",
            "This desktop session has no recording hot key: start and stop a take from the tray icon or the studio window."));
        hotkey->setObjectName(QStringLiteral("noRecordingHotkey"));
        notes->addWidget(hotkey);
    }
    form->addWidget(recordings);
    form->addStretch(1);
    addTab(general, QIcon(), UiText::string("General"));

    // About
    auto* about = new QWidget;
    auto* column = new QVBoxLayout(about);
    column->setContentsMargins(Spacing::sheetPadding, Spacing::sheetPadding, Spacing::sheetPadding, Spacing::sheetPadding);
    column->setSpacing(Spacing::xxl);
    auto* name = textLabel(QStringLiteral("Tessary"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(TextSize::title);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    column->addWidget(name);
    auto* version = textLabel(UiText::format("Version %@", "Version %@", m_services.version), true);
    version->setObjectName(QStringLiteral("version"));
    column->addWidget(version);
    auto* heading = textLabel(UiText::string("Keyboard shortcuts"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::Bold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(Spacing::sm);
    for (const char* line : {"Ctrl+N  New recording", "Ctrl+O  Import video", "Ctrl+S  Save project",
                             "Ctrl+Shift+S  Save project as", "Space  Play or pause"})
        lines->addWidget(textLabel(UiText::string(line)));
    column->addLayout(lines);
    column->addStretch(1);
    addTab(about, QIcon(), UiText::string("About"));
    TokenColors::follow(this, "tabIcons", [this] {
        const QColor tint = DesignColors::studioSecondary().current();
        setTabIcon(0, SymbolImage::pixmap(QStringLiteral("gearshape"), 16, tint));
        setTabIcon(1, SymbolImage::pixmap(QStringLiteral("info.circle"), 16, tint));
    });

    showSelectedLanguage();
    showAppearance();
}

void GeneralSettingsView::showSelectedLanguage() {
    if (!m_services.languageManager) return;
    const AppLanguage selected = m_services.languageManager->selectedLanguage();
    for (std::size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].language == selected) m_languagePicker->setCurrentIndex(static_cast<int>(i));
}

void GeneralSettingsView::showAppearance() {
    const std::string stored = m_services.appearance ? m_services.appearance() : "system";
    // Showing the stored choice is not choosing it.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QAbstractButton* button : m_themePicker->buttons()) quiet.push_back(std::make_unique<QSignalBlocker>(button));
    for (QAbstractButton* button : m_themePicker->buttons()) {
        const QString value = button->objectName().mid(6);
        button->setChecked(value.toStdString() == stored || (value == QStringLiteral("system") && stored != "light" && stored != "dark"));
    }
}

void GeneralSettingsView::chooseTheme(const std::string& value) {
    if (m_services.setAppearance) m_services.setAppearance(value);
    showAppearance();
}

void GeneralSettingsView::chooseLanguage(AppLanguage language) {
    QPointer<GeneralSettingsView> self(this);
    QPointer<AppLanguageManager> manager(m_services.languageManager);
    auto decide = [self, manager, language](bool leave) {
        // On a yes the manager rebuilds the window's content: this view may be gone afterwards.
        if (leave && manager) manager->selectLanguage(language);
        if (self) self->showSelectedLanguage();
    };
    if (m_services.confirmLeaving) m_services.confirmLeaving(decide);
    else decide(true);
}

}  // namespace vorlane
