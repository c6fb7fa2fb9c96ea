#include "Core/AppLanguage.h"

#include "Core/L10n.h"

#include <algorithm>
#include <cctype>

namespace vorlane {

const std::vector<AppLanguage>& allAppLanguages() {
    static const std::vector<AppLanguage> all{AppLanguage::systemDefault, AppLanguage::english,
                                              AppLanguage::korean,        AppLanguage::japanese,
                                              AppLanguage::simplifiedChinese, AppLanguage::french,
                                              AppLanguage::german};
    return all;
}

std::string_view rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::systemDefault: return "system";
    case AppLanguage::english: return "en";
    case AppLanguage::korean: return "ko";
    case AppLanguage::japanese: return "ja";
    case AppLanguage::simplifiedChinese: return "zh-Hans";
    case AppLanguage::french: return "fr";
    case AppLanguage::german: return "de";
    }
    return "system";
}

std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw) {
    for (AppLanguage language : allAppLanguages())
        if (rawValue(language) == raw) return language;
    return std::nullopt;
}

std::string displayName(AppLanguage language) {
    switch (language) {
    case AppLanguage::systemDefault: return L10n::string("common.system_default", "System Default");
    case AppLanguage::english: return "English";
    case AppLanguage::korean: return "한국어";
    case AppLanguage::japanese: return "日本語";
    case AppLanguage::simplifiedChinese: return "简体中文";
    case AppLanguage::french: return "Français";
    case AppLanguage::german: return "Deutsch";
    }
    return {};
}

namespace {
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

std::optional<AppLanguage> appLanguageFromLocaleIdentifier(std::string_view identifier) {
    std::string normalized = lowered(identifier);
    std::replace(normalized.begin(), normalized.end(), '_', '-');
    for (AppLanguage language : allAppLanguages()) {
        if (language == AppLanguage::systemDefault) continue;
        const std::string code = lowered(rawValue(language));
        if (normalized == code || (normalized.size() > code.size() && normalized.compare(0, code.size(), code) == 0 &&
                                   normalized[code.size()] == '-'))
            return language;
    }
    return std::nullopt;
}

std::vector<AppLanguage> supportedAppLanguages(const std::vector<std::string>& localizations) {
    std::vector<AppLanguage> out{AppLanguage::systemDefault};
    for (AppLanguage language : allAppLanguages()) {
        if (language == AppLanguage::systemDefault) continue;
        if (std::find(localizations.begin(), localizations.end(), rawValue(language)) != localizations.end())
            out.push_back(language);
    }
    return out;
}

AppLanguage resolvedLanguage(AppLanguage selection, const std::vector<std::string>& preferredLocales,
                             const std::vector<AppLanguage>& supported) {
    if (selection != AppLanguage::systemDefault) return selection;
    for (const auto& identifier : preferredLocales) {
        auto language = appLanguageFromLocaleIdentifier(identifier);
        if (language && std::find(supported.begin(), supported.end(), *language) != supported.end()) return *language;
    }
    for (AppLanguage language : supported)
        if (language != AppLanguage::systemDefault) return language;
    return AppLanguage::english;
}

}  // namespace vorlane
