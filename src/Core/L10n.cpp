#include "Core/L10n.h"

#include "Core/FormatPlaceholders.h"
#include "Core/Utf8.h"

#include <atomic>
#include <clocale>
#include <locale.h>
#include <cstdio>
#include <optional>
#include <vector>

namespace vorlane {

namespace {

std::shared_ptr<const LanguageCatalog>& catalogSlot() {
    static std::shared_ptr<const LanguageCatalog> slot;
    return slot;
}

using placeholders::Kind;

Kind kindOf(const FormatArgument& argument) {
    switch (argument.value().index()) {
    case 0: return Kind::text;
    case 1: return Kind::integer;
    default: return Kind::decimal;
    }
}

// Text placeholders: a precision keeps at most that many characters, a width pads with spaces
// (after the text for '-'); both count characters, not bytes.
void appendText(std::string& out, std::string_view text, const placeholders::Token& token) {
    if (token.hasPrecision) {
        std::size_t at = 0;
        for (std::size_t kept = 0; kept < token.precision && at < text.size(); ++kept) utf8::next(text, at);
        text = text.substr(0, at);
    }
    std::size_t characters = 0;
    if (token.width > 0)
        for (std::size_t at = 0; at < text.size(); ++characters) utf8::next(text, at);
    const std::size_t padding = token.width > characters ? token.width - characters : 0;
    if (!token.leftAligned) out.append(padding, ' ');
    out.append(text);
    if (token.leftAligned) out.append(padding, ' ');
}

// A number through snprintf with a checked, bounded conversion, in the C locale (snprintf
// otherwise follows the process's LC_NUMERIC, which Qt sets from the environment); the language's
// decimal separator then replaces the point.
template <class Number>
void appendPrintf(std::string& out, const char* conversion, Number value, std::string_view decimalSeparator) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    char buffer[512];
    std::string large;
    const char* text = buffer;
    const locale_t previous = ::uselocale(cLocale);
    const int length = std::snprintf(buffer, sizeof buffer, conversion, value);
    if (length >= static_cast<int>(sizeof buffer)) {
        large.resize(static_cast<std::size_t>(length) + 1);
        std::snprintf(large.data(), large.size(), conversion, value);
        text = large.data();
    }
    ::uselocale(previous);
    if (length <= 0) return;
    for (const char* c = text; c < text + length; ++c) {
        if (*c == '.' && !decimalSeparator.empty()) out += decimalSeparator;
        else out.push_back(*c);
    }
}

}  // namespace

void L10n::install(std::shared_ptr<const LanguageCatalog> catalog) {
    std::atomic_store(&catalogSlot(), std::move(catalog));
}

std::shared_ptr<const LanguageCatalog> L10n::installed() { return std::atomic_load(&catalogSlot()); }

std::string L10n::string(std::string_view key, std::string_view englishDefault) {
    const auto catalog = installed();
    if (catalog) {
        auto it = catalog->strings.find(std::string(key));
        if (it != catalog->strings.end()) return it->second;
    }
    return std::string(englishDefault);
}

std::string_view L10n::decimalSeparator(AppLanguage language) {
    return language == AppLanguage::french || language == AppLanguage::german ? "," : ".";
}

std::optional<std::string> L10n::formatChecked(std::string_view templateText, std::span<const FormatArgument> arguments,
                                               AppLanguage language) {
    return formatChecked(templateText, arguments, decimalSeparator(language));
}

std::optional<std::string> L10n::formatChecked(std::string_view templateText, std::span<const FormatArgument> arguments,
                                               std::string_view decimalSeparator) {
    std::vector<placeholders::Token> tokens;
    if (!placeholders::forEach(templateText, [&](const placeholders::Token& token) { tokens.push_back(token); }))
        return std::nullopt;
    std::vector<bool> used(arguments.size(), false);
    for (const auto& p : tokens) {
        if (p.argument >= arguments.size() || kindOf(arguments[p.argument]) != p.kind) return std::nullopt;
        used[p.argument] = true;
    }
    for (bool u : used)
        if (!u) return std::nullopt;

    std::string out;
    out.reserve(templateText.size() + 16);
    std::size_t cursor = 0;
    for (const auto& p : tokens) {
        // Literal text before the placeholder, with "%%" folded.
        for (std::size_t i = cursor; i < p.begin; ++i) {
            out.push_back(templateText[i]);
            if (templateText[i] == '%' && i + 1 < p.begin && templateText[i + 1] == '%') ++i;
        }
        const auto& value = arguments[p.argument].value();
        switch (p.kind) {
        case Kind::text: appendText(out, std::get<std::string>(value), p); break;
        case Kind::integer: {
            const std::string conversion = "%" + std::string(p.printfSpec) + "lld";
            appendPrintf(out, conversion.c_str(), static_cast<long long>(std::get<int64_t>(value)), {});
            break;
        }
        case Kind::decimal: {
            const std::string conversion = "%" + std::string(p.printfSpec) + p.conversion;
            appendPrintf(out, conversion.c_str(), std::get<double>(value), decimalSeparator);
            break;
        }
        }
        cursor = p.end;
    }
    for (std::size_t i = cursor; i < templateText.size(); ++i) {
        out.push_back(templateText[i]);
        if (templateText[i] == '%' && i + 1 < templateText.size() && templateText[i + 1] == '%') ++i;
    }
    return out;
}

std::string L10n::formatList(std::string_view key, std::string_view englishDefault,
                             std::span<const FormatArgument> arguments) {
    const auto catalog = installed();
    std::string_view separator = decimalSeparator(AppLanguage::english);
    if (catalog) separator = catalog->decimalSeparator.empty() ? decimalSeparator(catalog->language)
                                                               : std::string_view(catalog->decimalSeparator);
    if (catalog) {
        auto it = catalog->strings.find(std::string(key));
        if (it != catalog->strings.end())
            if (auto text = formatChecked(it->second, arguments, separator)) return *text;
    }
    if (auto text = formatChecked(englishDefault, arguments, separator)) return *text;
    // The English default itself does not match its arguments: a programming error. Show the
    // template rather than guess which argument goes where.
    return std::string(englishDefault);
}

std::string L10n::renderSettingsCustomResolution(int64_t width, int64_t height) {
    return format("export.settings.resolution.custom_value", "Custom (%@x%@)", std::to_string(width),
                  std::to_string(height));
}

std::string L10n::renderSettingsFPS(int64_t framesPerSecond) {
    return format("export.settings.frame_rate.value", "%@ fps", std::to_string(framesPerSecond));
}

std::string L10n::pixels(int64_t count) { return format("common.unit.pixels", "%@px", std::to_string(count)); }

std::string L10n::permissionAccessibilityLabel(std::string_view title, bool isGranted) {
    const std::string status = isGranted
                                   ? string("onboarding.permission.accessibility.granted", "granted")
                                   : string("onboarding.permission.accessibility.not_granted", "not granted");
    return format("onboarding.permission.accessibility.status", "%@, %@", std::string(title), status);
}

}  // namespace vorlane
