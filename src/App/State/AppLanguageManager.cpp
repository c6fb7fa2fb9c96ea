#include "App/State/AppLanguageManager.h"

#include "Core/L10n.h"
#include "Platform/UserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace vorlane {

namespace {

constexpr std::string_view kSelectionKey = "selectedAppLanguage";

std::vector<AppLanguage> withoutSystemDefault(std::vector<AppLanguage> languages) {
    std::erase(languages, AppLanguage::systemDefault);
    return languages;
}

// "de_DE.UTF-8@euro" → "de_DE"; "C" and "POSIX" say nothing about a language.
std::string localeName(std::string_view value) {
    const std::size_t end = value.find_first_of(".@");
    std::string name(value.substr(0, end));
    if (name == "C" || name == "POSIX") return {};
    return name;
}

}  // namespace

AppLanguageManager::AppLanguageManager(UserDefaults& userDefaults, LocalizationBundle bundle,
                                       PreferredLanguages preferredLanguages, QObject* parent)
    : QObject(parent),
      m_userDefaults(userDefaults),
      m_bundle(std::move(bundle)),
      m_preferredLanguages(std::move(preferredLanguages)),
      // The installed tables don't change while the program runs: list them once.
      m_supported(withoutSystemDefault(supportedAppLanguages(m_bundle))),
      m_refreshID(Uuid::random()) {
    if (const auto stored = m_userDefaults.string(kSelectionKey))
        if (const auto language = appLanguageFromRawValue(*stored)) m_selectedLanguage = *language;
    installCatalog();
}

AppLanguage AppLanguageManager::resolvedLanguage() const {
    return vorlane::resolvedLanguage(m_selectedLanguage.load(), m_preferredLanguages(), m_supported);
}

std::optional<StringTable> AppLanguageManager::systemStringTable() const {
    return stringTable(AppLanguage::systemDefault, m_bundle, m_preferredLanguages());
}

QLocale AppLanguageManager::locale() const { return localeFor(m_selectedLanguage.load()); }

void AppLanguageManager::selectLanguage(AppLanguage language) {
    if (language == m_selectedLanguage.load()) return;
    m_selectedLanguage = language;
    m_userDefaults.setString(kSelectionKey, rawValue(language));
    m_refreshID = Uuid::random();
    installCatalog();
    emit selectedLanguageChanged();
    emit refreshIDChanged();
}

std::vector<AppLanguage> AppLanguageManager::supportedAppLanguages(const LocalizationBundle& bundle) {
    return vorlane::supportedAppLanguages(bundle.localizations());
}

std::optional<StringTable> AppLanguageManager::stringTable(AppLanguage language, const LocalizationBundle& bundle,
                                                           const std::vector<std::string>& preferredLanguages) {
    if (language == AppLanguage::systemDefault) {
        const auto supported = withoutSystemDefault(supportedAppLanguages(bundle));
        if (supported.empty()) return std::nullopt;
        language = vorlane::resolvedLanguage(AppLanguage::systemDefault, preferredLanguages, supported);
    }
    return bundle.stringTable(rawValue(language));
}

void AppLanguageManager::installCatalog() const {
    const std::vector<std::string> preferred = m_preferredLanguages();
    auto catalog = std::make_shared<LanguageCatalog>();
    catalog->language = vorlane::resolvedLanguage(m_selectedLanguage.load(), preferred, m_supported);
    // A language without a table of its own reads the table the system's languages pick (English
    // defaults where there is none), while numbers still follow the chosen language.
    auto table = stringTable(catalog->language, m_bundle, preferred);
    if (!table) table = stringTable(AppLanguage::systemDefault, m_bundle, preferred);
    if (table) catalog->strings = std::move(*table);
    catalog->decimalSeparator = locale().decimalPoint().toStdString();
    L10n::install(std::move(catalog));
}

std::vector<std::string> AppLanguageManager::systemPreferredLanguages() {
    std::vector<std::string> out;
    const auto add = [&out](std::string name) {
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            add(localeName(rest.substr(0, colon)));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && value[0] != '\0') {
            add(localeName(value));
            break;
        }
    }
    for (const QString& language : QLocale::system().uiLanguages()) add(localeName(language.toStdString()));
    return out;
}

QLocale AppLanguageManager::localeFor(AppLanguage language) {
    if (language == AppLanguage::systemDefault) return QLocale::system();
    return QLocale(QString::fromUtf8(rawValue(language).data(), static_cast<qsizetype>(rawValue(language).size())));
}

}  // namespace vorlane
