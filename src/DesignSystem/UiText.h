#pragma once

#include "Core/L10n.h"

#include <QString>

#include <string_view>
#include <utility>

namespace vorlane {

// The text a widget shows, in the user's language: the installed table's string for the key, the
// English default where the table has none. Formats go through L10n's checked formatter, so a
// translation whose placeholders don't match its arguments falls back to English.
struct UiText {
    UiText() = delete;

    static QString string(std::string_view key, std::string_view english) {
        return QString::fromStdString(L10n::string(key, english));
    }
    // A text whose key is the English text itself.
    static QString string(std::string_view english) { return string(english, english); }

    template <class... Args>
    static QString format(std::string_view key, std::string_view english, Args&&... args) {
        return QString::fromStdString(L10n::format(key, english, std::forward<Args>(args)...));
    }
};

}  // namespace vorlane
