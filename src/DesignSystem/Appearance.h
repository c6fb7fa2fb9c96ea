#pragma once

#include <QObject>

#include <string>
#include <string_view>

namespace vorlane {

// The two appearances every colour token has a value for.
enum class Appearance { dark, light };

// Which appearance the program's windows show, and whether motion is reduced. Resolved in this
// order: the stored preference "studioAppearance", which the composition root hands in ("dark" or
// "light"; "system", none or any other text follows the desktop), then the desktop's colour scheme,
// then the lightness of the palette the program started with. Colour tokens resolve against it at paint time, so a change
// repaints every control without rebuilding it. Main thread.
class AppearanceState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    // The program's state, reading the desktop on first use.
    static AppearanceState& instance();

    Appearance appearance() const { return m_appearance; }
    bool isDark() const { return m_appearance == Appearance::dark; }

    // The stored preference as the settings window writes it ("system", "light" or "dark").
    std::string storedPreference() const { return m_storedPreference; }
    void setStoredPreference(std::string_view preference);

    // Reads the desktop's colour scheme and motion setting again (after the desktop changed them).
    void refreshFromDesktop();

    // Reduced motion: animated controls set their end values at once.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

signals:
    void appearanceChanged(vorlane::Appearance appearance);
    void reduceMotionChanged(bool reduce);

private:
    AppearanceState();
    void resolve();

    std::string m_storedPreference = "system";
    int m_desktopScheme = 0;   // DesktopColorScheme, kept as int to keep Platform out of this header
    bool m_startPaletteDark = false;
    Appearance m_appearance = Appearance::light;
    bool m_reduceMotion = false;
};

}  // namespace vorlane
