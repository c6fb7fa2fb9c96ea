#pragma once

// Localized text by dotted key with an English default, callable from any thread.
//
//   L10n::string("track.name.cursor", "Cursor")
//   L10n::format("export.settings.frame_rate.value", "%@ fps", "60")
//
// Format templates use printf-style placeholders: "%@" and "%s" take text, "%d"/"%ld"/"%i"/"%u"
// integers, "%f"/"%.1f"/"%g" decimals, "%1$@" names its argument, "%%" is a percent sign. Every
// template is checked against the arguments it is given; a translation whose placeholders don't
// match them falls back to the English default, so a bad table can never read the wrong argument.

#include "Core/AppLanguage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace vorlane {

// One argument of a localized format.
class FormatArgument {
public:
    FormatArgument(std::string text) : m_value(std::move(text)) {}
    FormatArgument(std::string_view text) : m_value(std::string(text)) {}
    FormatArgument(const char* text) : m_value(std::string(text)) {}
    template <class Int>
        requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool> && !std::is_same_v<Int, char>)
    FormatArgument(Int value) : m_value(static_cast<int64_t>(value)) {}
    FormatArgument(double value) : m_value(value) {}
    FormatArgument(float value) : m_value(static_cast<double>(value)) {}

    const std::variant<std::string, int64_t, double>& value() const { return m_value; }

private:
    std::variant<std::string, int64_t, double> m_value;
};

// The strings of one language and the conventions its numbers are written in.
struct LanguageCatalog {
    AppLanguage language = AppLanguage::english;
    std::unordered_map<std::string, std::string> strings;
    // The decimal separator of the locale formats use; empty means the language's own (a comma for
    // French and German, a point otherwise). Set when the user's regional format decides it.
    std::string decimalSeparator;
};

class L10n {
public:
    static std::string string(std::string_view key, std::string_view englishDefault);

    template <class... Args>
    static std::string format(std::string_view key, std::string_view englishDefault, Args&&... args) {
        const FormatArgument list[] = {FormatArgument(std::forward<Args>(args))..., FormatArgument(int64_t{0})};
        return formatList(key, englishDefault, std::span(list, sizeof...(Args)));
    }
    static std::string formatList(std::string_view key, std::string_view englishDefault,
                                  std::span<const FormatArgument> arguments);

    // Formats `templateText` if its placeholders match `arguments`; nullopt otherwise. Decimals use
    // the language's separator (a comma for French and German).
    static std::optional<std::string> formatChecked(std::string_view templateText,
                                                    std::span<const FormatArgument> arguments,
                                                    AppLanguage language);
    static std::optional<std::string> formatChecked(std::string_view templateText,
                                                    std::span<const FormatArgument> arguments,
                                                    std::string_view decimalSeparator);
    // "," for French and German, "." otherwise.
    static std::string_view decimalSeparator(AppLanguage language);

    // The catalog every later lookup reads; swapped atomically, so lookups on other threads see
    // either the old or the new one. Nothing installed means the English defaults.
    static void install(std::shared_ptr<const LanguageCatalog> catalog);
    static std::shared_ptr<const LanguageCatalog> installed();

    // Display helpers: integers are written as plain decimal text, without grouping.
    static std::string renderSettingsCustomResolution(int64_t width, int64_t height);
    static std::string renderSettingsFPS(int64_t framesPerSecond);
    static std::string pixels(int64_t count);
    static std::string permissionAccessibilityLabel(std::string_view title, bool isGranted);
};

}  // namespace vorlane
