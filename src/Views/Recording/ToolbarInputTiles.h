#pragma once

#include <QAbstractButton>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace vorlane {

class CaptureChoices;
struct PickerDevice;

// One row of a toolbar pop-up menu: a choice (with its check mark), a separator, or a line that
// only informs ("No camera connected").
struct ToolbarMenuRow {
    enum class Kind { choice, separator, note };
    Kind kind = Kind::choice;
    QString title;
    QString value;   // the device identifier or the frame rate; "off" for Off
    bool checked = false;
    bool operator==(const ToolbarMenuRow&) const = default;
};

// The rows of the three menus, from the preferences and the connected devices.
struct ToolbarMenus {
    // Each device (checked while on with its identifier stored), a separator, "Off" (checked while off).
    static std::vector<ToolbarMenuRow> microphone(const std::vector<PickerDevice>& devices, bool isEnabled,
                                                  const std::string& selectedID);
    // "Off" (never checked), a separator, "No camera connected" when there is none, each camera
    // (checked while on with its identifier stored or with none stored).
    static std::vector<ToolbarMenuRow> camera(const std::vector<PickerDevice>& devices, bool isEnabled,
                                              const std::string& selectedID);
    // 30, 60, 120, 240 fps, the stored rate checked (a rate not among them checks none).
    static std::vector<ToolbarMenuRow> frameRate(int frameRate);
    static constexpr int kFrameRates[] = {30, 60, 120, 240};
};

// Draws a toolbar tile: a rounded plate in white at `plateOpacity` (none at 0), then the 13-point
// symbol over the 9-point label, both in white at `foregroundOpacity`, centred in `widget`.
void paintToolbarTile(QWidget& widget, const QString& symbol, const QString& label, double plateOpacity,
                      double foregroundOpacity);

// A 44 × 36 tile of the toolbar's selection row over the capture preferences: the system-audio
// switch, the microphone menu, the camera menu and the frame-rate menu. A click flips system audio
// or opens its menu at the pointer (the microphone list is read again just before); a choice goes to
// the capture choices, which store it for every other view to follow. The device lists are read
// when the tile comes on screen and whenever a device is plugged in or out. Main thread.
class ToolbarInputTile final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { systemAudio, microphone, camera, frameRate };

    ToolbarInputTile(Kind kind, CaptureChoices& choices, QWidget* parent = nullptr);
    ~ToolbarInputTile() override;

    Kind kind() const { return m_kind; }
    QString symbol() const;
    QString label() const;
    // The foreground's opacity (hover and on/off as the toolbar draws them).
    double foregroundOpacity() const;
    const std::vector<PickerDevice>& devices() const { return *m_devices; }

    // The menu a click opens (none for the system-audio switch); its actions write the preferences.
    std::unique_ptr<QMenu> makeMenu();
    void refreshDevices();
    // Where devices come from (the choices' connected devices by default); tests hand in a list.
    void setDiscovery(std::function<std::vector<PickerDevice>(bool audio)> discovery);

    QSize sizeHint() const override { return {44, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isOn() const;
    void clickedTile();
    void choose(const ToolbarMenuRow& row);
    void updateTexts();

    Kind m_kind;
    CaptureChoices& m_choices;
    std::unique_ptr<std::vector<PickerDevice>> m_devices;
    std::function<std::vector<PickerDevice>(bool audio)> m_discovery;
    QMetaObject::Connection m_hotPlug;
    bool m_hovering = false;
};

}  // namespace vorlane
