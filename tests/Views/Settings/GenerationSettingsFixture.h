#pragma once

// A generation settings store in a temporary folder, the notification hub with a record of what
// was posted on it, the navigation state and a language manager with an English and a German table.

#include "App/State/AppLanguageManager.h"
#include "App/State/AppNotifications.h"
#include "App/State/NavigationState.h"
#include "Core/L10n.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/GenerationSettingsManager.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vorlane::testsupport {

struct PostedSettings {
    Uuid projectId;
    GenerationSettings settings;
};

struct GenerationSettingsFixture {
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    std::unique_ptr<AppLanguageManager> languages;
    GenerationSettingsManager manager{folder.path() / "Vorlane"};
    AppNotifications hub;
    NavigationState navigation;
    std::vector<PostedSettings> posted;
    int regenerations = 0;

    GenerationSettingsFixture() {
        widgetApplication();
        std::filesystem::create_directories(folder.path() / "l10n");
        std::ofstream(folder.path() / "l10n" / "en.json") << "{}";
        std::ofstream(folder.path() / "l10n" / "de.json")
            << R"({"generation_settings.window.title": "Erweiterte Generierungseinstellungen"})";
        languages = std::make_unique<AppLanguageManager>(defaults, LocalizationBundle(folder.path() / "l10n"),
                                                         [] { return std::vector<std::string>{"en_US"}; });
        QObject::connect(&hub, &AppNotifications::projectGenerationSettingsChanged,
                         [this](const Uuid& id, const GenerationSettings& settings) { posted.push_back({id, settings}); });
        QObject::connect(&hub, &AppNotifications::regenerateTimeline, [this] { ++regenerations; });
    }
    ~GenerationSettingsFixture() { L10n::install(nullptr); }

    bool settingsFileExists() const { return std::filesystem::exists(manager.settingsFile()); }
    std::string settingsFileText() const {
        std::ifstream in(manager.settingsFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A project as the main window shows it after opening it.
    VorlaneProject openProject(std::optional<GenerationSettings> settings) {
        VorlaneProject project;
        project.id = Uuid::random();
        project.name = "Take";
        project.generationSettings = std::move(settings);
        navigation.openProject(OpenProject::withoutRecordedInput(project, folder.path() / "Take.vorlane"));
        return project;
    }
};

// Saves the widget's picture for a person to look at when VORLANE_SCREENSHOT_DIR is set.
inline void saveScreenshot(QWidget& widget, const char* name) {
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        widget.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

}  // namespace vorlane::testsupport
