#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The in-app language choice, in declaration order (the order matters for the supported list and
// for the fallback).
enum class AppLanguage { systemDefault, english, korean, japanese, simplifiedChinese, french, german };

const std::vector<AppLanguage>& allAppLanguages();
// "system", "en", "ko", "ja", "zh-Hans", "fr", "de".
std::string_view rawValue(AppLanguage language);
std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw);
// The name the language picker shows; every language but the first in its own words.
std::string displayName(AppLanguage language);

// "en-GB", "fr_CA", "zh-Hans-CN" → the language they name; "zh-Hant-TW", "pt-BR" → nullopt.
std::optional<AppLanguage> appLanguageFromLocaleIdentifier(std::string_view identifier);

// systemDefault first, then each language whose code is in `localizations`, in declaration order.
std::vector<AppLanguage> supportedAppLanguages(const std::vector<std::string>& localizations);

// An explicit choice wins; otherwise the first preferred locale that maps to a supported
// language; otherwise the first supported language; otherwise english. `supported` excludes
// systemDefault.
AppLanguage resolvedLanguage(AppLanguage selection, const std::vector<std::string>& preferredLocales,
                             const std::vector<AppLanguage>& supported);

}  // namespace vorlane
