#include "DesignSystem/DesignTheme.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/Typography.h"

#include <QApplication>
#include <QPalette>

namespace vorlane {

namespace {

QPalette paletteFor(Appearance appearance) {
    auto color = [appearance](const AdaptiveColor& token) { return token.resolved(appearance); };
    QPalette palette;
    palette.setColor(QPalette::Window, color(DesignColors::studioPanel()));
    palette.setColor(QPalette::WindowText, color(DesignColors::studioText()));
    palette.setColor(QPalette::Base, color(DesignColors::studioRaised()));
    palette.setColor(QPalette::AlternateBase, color(DesignColors::studioCanvas()));
    palette.setColor(QPalette::Text, color(DesignColors::studioText()));
    palette.setColor(QPalette::PlaceholderText, color(DesignColors::studioSecondary()));
    palette.setColor(QPalette::Button, color(DesignColors::studioRaised()));
    palette.setColor(QPalette::ButtonText, color(DesignColors::studioText()));
    palette.setColor(QPalette::Highlight, color(DesignColors::studioAccent()));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, color(DesignColors::studioRaised()));
    palette.setColor(QPalette::ToolTipText, color(DesignColors::studioText()));
    palette.setColor(QPalette::Mid, color(DesignColors::studioStroke()));
    palette.setColor(QPalette::Light, color(DesignColors::studioRaised()));
    palette.setColor(QPalette::Dark, color(DesignColors::studioCanvas()));
    palette.setColor(QPalette::Link, color(DesignColors::studioAccent()));
    QColor disabledText = color(DesignColors::studioSecondary());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}

}  // namespace

QString DesignTheme::styleSheet(Appearance appearance) {
    auto hex = [appearance](const AdaptiveColor& token) { return hexString(token.resolved(appearance)); };
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %5px;"
               " padding: 2px 4px; selection-background-color: %4; }"
               "QLineEdit:focus { border: 1px solid %4; }"
               "QToolTip { background: %1; color: %2; border: 1px solid %3; }")
        .arg(hex(DesignColors::studioRaised()), hex(DesignColors::studioText()), hex(DesignColors::studioStroke()),
             hex(DesignColors::studioAccent()), QString::number(CornerRadius::field));
}

void DesignTheme::segmented(QWidget* container) {
    TokenColors::setStyleSheet(container, [] {
        auto hex = [](const AdaptiveColor& token) { return hexString(token.current()); };
        return QStringLiteral(
                   "QPushButton, QToolButton { background: %1; color: %2; border: 1px solid %3; }"
                   "QPushButton { padding: 4px 12px; } QToolButton { padding: 2px 6px; }"
                   "QPushButton:checked, QToolButton:checked { background: %4; color: #ffffff; border-color: %4; }"
                   "QPushButton:disabled, QToolButton:disabled { color: %5; }")
            .arg(hex(DesignColors::studioRaised()), hex(DesignColors::studioText()), hex(DesignColors::studioStroke()),
                 hex(DesignColors::studioAccent()), hex(DesignColors::studioSecondary()));
    });
}

void DesignTheme::apply(QApplication& application, Appearance appearance) {
    application.setPalette(paletteFor(appearance));
    application.setStyleSheet(styleSheet(appearance));
}

void DesignTheme::install(QApplication& application) {
    application.setFont(Typography::body());
    AppearanceState& state = AppearanceState::instance();
    apply(application, state.appearance());
    QObject::connect(&state, &AppearanceState::appearanceChanged, &application,
                     [&application](Appearance appearance) { apply(application, appearance); });
}

}  // namespace vorlane
