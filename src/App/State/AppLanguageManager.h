#pragma once

#include "App/State/LocalizationBundle.h"
#include "Core/AppLanguage.h"
#include "Core/Uuid.h"

#include <QLocale>
#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vorlane {

class UserDefaults;

// The in-app language: the user's choice (stored under "selectedAppLanguage" as its raw value),
// the language every lookup resolves to, and the catalog L10n reads. Every change installs the
// resolved language's strings into L10n at once, so lookups on any thread see the new language;
// views under a LocalizedRootView are rebuilt because refreshID changes. A process's preferred
// languages (its environment and locale) don't change while it runs, so the catalog installed at a
// change stays right until the next one.
//
// Lives on the main thread; the functions marked thread-safe may be called from anywhere.
class AppLanguageManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(vorlane::AppLanguage selectedLanguage READ selectedLanguage NOTIFY selectedLanguageChanged)
    Q_PROPERTY(vorlane::Uuid refreshID READ refreshID NOTIFY refreshIDChanged)

public:
    // The user's preferred locale identifiers, most wanted first.
    using PreferredLanguages = std::function<std::vector<std::string>()>;

    // Reads the stored choice (missing or unknown → systemDefault, left as stored) and installs
    // its catalog. `userDefaults` must outlive the manager.
    AppLanguageManager(UserDefaults& userDefaults, LocalizationBundle bundle,
                       PreferredLanguages preferredLanguages = systemPreferredLanguages, QObject* parent = nullptr);

    AppLanguage selectedLanguage() const { return m_selectedLanguage.load(); }   // Thread-safe.
    Uuid refreshID() const { return m_refreshID; }                               // Main thread.
    const LocalizationBundle& bundle() const { return m_bundle; }                // Thread-safe.

    // The language every lookup uses now, never systemDefault: the choice when there is one, else
    // the first preferred system language the bundle has a table for, else its first table's
    // language, else english. Read afresh on each call. Thread-safe.
    AppLanguage resolvedLanguage() const;

    // The table the system's preferred languages pick, whatever the in-app choice: what the tray,
    // which stays outside that choice, reads. nullopt when the bundle has none. Thread-safe.
    std::optional<StringTable> systemStringTable() const;

    // The locale formats use: the user's own for systemDefault, else the chosen language's.
    // Thread-safe.
    QLocale locale() const;

    // Does nothing when `language` is already selected; otherwise stores it, takes a new
    // refreshID, installs the new catalog, then notifies. Main thread.
    void selectLanguage(AppLanguage language);

    // systemDefault, then each language the bundle has a table for, in declaration order: what
    // the language picker offers.
    static std::vector<AppLanguage> supportedAppLanguages(const LocalizationBundle& bundle);

    // The strings lookups use for `language`: its own table; for systemDefault the table the
    // system's preferred languages pick. nullopt when the bundle has no such table.
    static std::optional<StringTable> stringTable(AppLanguage language, const LocalizationBundle& bundle,
                                                  const std::vector<std::string>& preferredLanguages);

    // $LANGUAGE's list, then the messages locale ($LC_ALL, $LC_MESSAGES or $LANG, the first set),
    // then Qt's system UI languages; encodings and modifiers dropped ("de_DE.UTF-8@euro" → "de_DE"),
    // "C" and "POSIX" left out, each identifier once. Thread-safe.
    static std::vector<std::string> systemPreferredLanguages();

    // The locale of a language: QLocale::system() for systemDefault.
    static QLocale localeFor(AppLanguage language);

signals:
    void selectedLanguageChanged();
    void refreshIDChanged();

private:
    void installCatalog() const;

    UserDefaults& m_userDefaults;
    const LocalizationBundle m_bundle;
    const PreferredLanguages m_preferredLanguages;
    const std::vector<AppLanguage> m_supported;   // the bundle's languages without systemDefault
    std::atomic<AppLanguage> m_selectedLanguage{AppLanguage::systemDefault};
    Uuid m_refreshID;
};

}  // namespace vorlane
