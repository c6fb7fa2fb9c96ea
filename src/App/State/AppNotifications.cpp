#include "App/State/AppNotifications.h"

#include <array>
#include <utility>

namespace vorlane {

namespace {

constexpr std::array<std::pair<AppNotifications::Name, std::string_view>, 7> kNames{{
    {AppNotifications::Name::editorSaveAs, "editorSaveAs"},
    {AppNotifications::Name::editorUndo, "editorUndo"},
    {AppNotifications::Name::editorRedo, "editorRedo"},
    {AppNotifications::Name::editorCopy, "editorCopy"},
    {AppNotifications::Name::editorPaste, "editorPaste"},
    {AppNotifications::Name::editorDuplicate, "editorDuplicate"},
    {AppNotifications::Name::showKeyboardShortcuts, "showKeyboardShortcuts"},
}};

}  // namespace

std::string_view AppNotifications::nameText(Name name) {
    for (const auto& [known, text] : kNames)
        if (known == name) return text;
    return {};
}

std::optional<AppNotifications::Name> AppNotifications::nameFromText(std::string_view text) {
    for (const auto& [known, name] : kNames)
        if (name == text) return known;
    return std::nullopt;
}

void AppNotifications::post(Name name) {
    switch (name) {
    case Name::editorSaveAs: emit editorSaveAs(); return;
    case Name::editorUndo: emit editorUndo(); return;
    case Name::editorRedo: emit editorRedo(); return;
    case Name::editorCopy: emit editorCopy(); return;
    case Name::editorPaste: emit editorPaste(); return;
    case Name::editorDuplicate: emit editorDuplicate(); return;
    case Name::showKeyboardShortcuts: emit showKeyboardShortcuts(); return;
    }
}

}  // namespace vorlane
