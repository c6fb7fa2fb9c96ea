#include "Views/MenuBar/DevicePicker.h"

#include "DesignSystem/UiText.h"

#include <QSignalBlocker>

namespace vorlane {

DevicePicker::DevicePicker(const QString& title, std::unique_ptr<InputDeviceChoice> choice, QWidget* parent)
    : QComboBox(parent), m_title(title), m_choice(std::move(choice)) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuildRows();
    connect(this, &QComboBox::activated, this, [this](int index) { setSelection(itemData(index).toString()); });
    connect(m_choice.get(), &InputDeviceChoice::changed, this, &DevicePicker::rebuildRows);
}

DevicePicker::~DevicePicker() = default;

void DevicePicker::setSelection(const QString& tag) {
    m_choice->select(tag);
    rebuildRows();
}

void DevicePicker::rebuildRows() {
    const QSignalBlocker block(this);
    const QString current = selection();
    const QString defaultTag = QString::fromLatin1(InputDeviceChoice::kDefaultTag);
    clear();
    addItem(UiText::string("Off"), QString::fromLatin1(InputDeviceChoice::kOffTag));
    if (current == defaultTag) addItem(UiText::string("Default"), defaultTag);
    for (const PickerDevice& d : devices()) addItem(QString::fromStdString(d.localizedName), QString::fromStdString(d.uniqueID));
    // A stored device that is not connected has no row: nothing is shown as chosen.
    setCurrentIndex(findData(current));
}

void DevicePicker::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    m_choice->setFollowing(true);
}

void DevicePicker::hideEvent(QHideEvent* event) {
    QComboBox::hideEvent(event);
    m_choice->setFollowing(false);
}

}  // namespace vorlane
