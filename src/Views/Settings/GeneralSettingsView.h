#pragma once

#include "Core/AppLanguage.h"

#include <QPointer>
#include <QTabWidget>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;

namespace vorlane {

class AppLanguageManager;

// The settings window's content: a 570 × 620 tab view with General (the Theme, the App language
// and notes about recordings) and About (name, version, five shortcuts). Choosing a theme writes
// "studioAppearance" at once; choosing a language first runs the leave guard (also for the language
// already chosen, so unsaved edits are saved) and changes nothing when it refuses. Main thread.
class GeneralSettingsView : public QTabWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 570;
    static constexpr int kHeight = 620;

    struct LanguagePickerOption {
        AppLanguage language = AppLanguage::systemDefault;
        std::string title;
        bool operator==(const LanguagePickerOption&) const = default;
    };

    struct Services {
        AppLanguageManager* languageManager = nullptr;   // outlives the view
        // "system", "light" or "dark" as stored, and the writer of a choice.
        std::function<std::string()> appearance;
        std::function<void(const std::string&)> setAppearance;
        // The leave guard: answers through its argument whether the editor may be left.
        std::function<void(std::function<void(bool)>)> confirmLeaving;
        std::string version;   // the program's version ("0.1.0"); empty when unknown
        // False where the session gives the program no recording hot key (Wayland): the page then
        // says how to start and stop a take instead.
        bool hasRecordingHotkey = true;
    };

    explicit GeneralSettingsView(Services services, QWidget* parent = nullptr);

    // The picker's titles: the localized "System Default", then each language's own name.
    static std::vector<LanguagePickerOption> languagePickerOptions(const std::vector<AppLanguage>& supportedLanguages);

    // The setter of the language picker: the leave guard, then the choice when it allows.
    void chooseLanguage(AppLanguage language);
    void chooseTheme(const std::string& value);

    QComboBox* languagePicker() const { return m_languagePicker; }
    QButtonGroup* themePicker() const { return m_themePicker; }

private:
    void showSelectedLanguage();
    void showAppearance();

    Services m_services;
    std::vector<LanguagePickerOption> m_options;
    QComboBox* m_languagePicker = nullptr;
    QButtonGroup* m_themePicker = nullptr;
};

}  // namespace vorlane
