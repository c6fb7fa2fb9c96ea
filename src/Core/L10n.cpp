#include "Core/L10n.h"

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

enum class PlaceholderKind { text, integer, decimal };

struct Placeholder {
    std::size_t begin = 0;        // offset of '%'
    std::size_t end = 0;          // one past the conversion character
    std::size_t argument = 0;     // zero-based
    PlaceholderKind kind = PlaceholderKind::text;
    std::string printfSpec;       // "%.1f" without the position, for decimals
};

// Splits a template into its placeholders; nullopt for a malformed one.
std::optional<std::vector<Placeholder>> parsePlaceholders(std::string_view t) {
    std::vector<Placeholder> out;
    std::size_t nextSequential = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') continue;
        Placeholder p;
        p.begin = i;
        std::size_t j = i + 1;
        if (j < t.size() && t[j] == '%') {
            i = j;
            continue;
        }
        // Optional position "N$".
        std::size_t k = j;
        std::size_t position = 0;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') position = position * 10 + static_cast<std::size_t>(t[k++] - '0');
        bool positional = false;
        if (k < t.size() && t[k] == '$' && k > j) {
            if (position == 0) return std::nullopt;
            positional = true;
            j = k + 1;
        }
        // Flags, width and precision.
        std::string spec = "%";
        while (j < t.size() && std::string_view("-+ 0#.0123456789").find(t[j]) != std::string_view::npos) spec += t[j++];
        // Length modifiers.
        while (j < t.size() && (t[j] == 'l' || t[j] == 'h' || t[j] == 'q' || t[j] == 'z')) ++j;
        if (j >= t.size()) return std::nullopt;
        const char conversion = t[j];
        switch (conversion) {
        case '@':
        case 's': p.kind = PlaceholderKind::text; break;
        case 'd':
        case 'i':
        case 'u': p.kind = PlaceholderKind::integer; break;
        case 'f':
        case 'F':
        case 'g':
        case 'e': p.kind = PlaceholderKind::decimal; spec += conversion; break;
        default: return std::nullopt;
        }
        p.printfSpec = spec;
        p.argument = positional ? position - 1 : nextSequential++;
        p.end = j + 1;
        out.push_back(p);
        i = j;
    }
    return out;
}

PlaceholderKind kindOf(const FormatArgument& argument) {
    switch (argument.value().index()) {
    case 0: return PlaceholderKind::text;
    case 1: return PlaceholderKind::integer;
    default: return PlaceholderKind::decimal;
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
    auto placeholders = parsePlaceholders(templateText);
    if (!placeholders) return std::nullopt;
    std::vector<bool> used(arguments.size(), false);
    for (const auto& p : *placeholders) {
        if (p.argument >= arguments.size() || kindOf(arguments[p.argument]) != p.kind) return std::nullopt;
        used[p.argument] = true;
    }
    for (bool u : used)
        if (!u) return std::nullopt;

    std::string out;
    out.reserve(templateText.size() + 16);
    std::size_t cursor = 0;
    for (const auto& p : *placeholders) {
        // Literal text before the placeholder, with "%%" folded.
        for (std::size_t i = cursor; i < p.begin; ++i) {
            out.push_back(templateText[i]);
            if (templateText[i] == '%' && i + 1 < p.begin && templateText[i + 1] == '%') ++i;
        }
        const auto& value = arguments[p.argument].value();
        switch (p.kind) {
        case PlaceholderKind::text: out += std::get<std::string>(value); break;
        case PlaceholderKind::integer: out += std::to_string(std::get<int64_t>(value)); break;
        case PlaceholderKind::decimal: {
            char buffer[128];
            {
                // snprintf follows the process's LC_NUMERIC (Qt sets it from the environment): write
                // in the C locale on this thread, then put the language's separator in.
                static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
                const locale_t previous = ::uselocale(cLocale);
                std::snprintf(buffer, sizeof buffer, p.printfSpec.c_str(), std::get<double>(value));
                ::uselocale(previous);
            }
            for (const char* c = buffer; *c; ++c) {
                if (*c == '.' && !decimalSeparator.empty()) out += decimalSeparator;
                else out.push_back(*c);
            }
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
