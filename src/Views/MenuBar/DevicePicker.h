#pragma once

#include "App/CaptureFlow/InputDeviceChoice.h"

#include <QComboBox>
#include <QString>

#include <memory>
#include <vector>

namespace vorlane {

// The pop-up that chooses the microphone or the camera of the next take. Its rows are exactly the
// values of the choice it shows:
//   "Off"      (tag "off")      the input is off;
//   "Default"  (tag "default")  only while the input is on with an empty identifier;
//   each connected device       (tag = its identifier), in the order the system lists them.
// A stored identifier whose device is not connected has no row (nothing is shown as chosen) and
// stays as it is until the user chooses another row. The devices are read again each time the
// picker is shown and, while it is shown, each time a device is plugged in or out; the rows follow
// the choice wherever it is written. The title is not drawn (the row beside the picker names it);
// it is the accessible name. Main thread.
class DevicePicker final : public QComboBox {
    Q_OBJECT

public:
    using MediaType = PickerMedia;

    DevicePicker(const QString& title, std::unique_ptr<InputDeviceChoice> choice, QWidget* parent = nullptr);
    ~DevicePicker() override;

    QString title() const { return m_title; }
    MediaType mediaType() const { return m_choice->media(); }
    const std::vector<PickerDevice>& devices() const { return m_choice->devices(); }
    InputDeviceChoice& choice() const { return *m_choice; }

    QString selection() const { return m_choice->selection(); }
    // Chooses a row's tag, as the user does.
    void setSelection(const QString& tag);
    // Reads the devices again and rebuilds the rows.
    void refresh() { m_choice->refresh(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildRows();

    QString m_title;
    std::unique_ptr<InputDeviceChoice> m_choice;
};

}  // namespace vorlane
