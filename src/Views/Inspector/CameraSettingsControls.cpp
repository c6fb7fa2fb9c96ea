#include "Views/Inspector/CameraSettingsControls.h"

#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Render/CanvasComposition.h"
#include "ViewModels/Inspector/SettingsRules.h"
#include "Views/Inspector/InspectorStyle.h"
#include "Views/Inspector/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vorlane {

namespace {

constexpr int kCustomPosition = -1;

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QComboBox* picker(const QString& title, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(title);
    return box;
}

// A picker with its title on the left, as the platform's pop-up menus show them.
QWidget* titled(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    auto* label = new TokenLabel(title, DesignColors::studioText(), Typography::callout(), row);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control);
    return row;
}

void selectData(QComboBox* box, int data) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findData(data));
}

}  // namespace

CameraSettingsControls::CameraSettingsControls(ValueBinding<WebcamSettings> settings, std::function<Size()> output,
                                               std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_output(std::move(output)), m_onChange(std::move(onChange)) {
    setObjectName(QStringLiteral("cameraSettings"));
    build();
    refresh();
}

CameraSettingsControls::~CameraSettingsControls() = default;

void CameraSettingsControls::edit(const std::function<void(WebcamSettings&)>& change) {
    WebcamSettings value = m_settings.get();
    change(value);
    writeThrough(m_settings, value);
    refresh();
}

void CameraSettingsControls::build() {
    auto* layout = column(this, Spacing::lg);
    m_show = new QCheckBox(UiText::string("Show camera"), this);
    connect(m_show, &QCheckBox::toggled, this, [this](bool on) { edit([on](WebcamSettings& s) { s.isEnabled = on; }); });
    layout->addWidget(m_show);

    m_body = new QWidget(this);
    auto* body = column(m_body, Spacing::lg);
    body->addWidget(inspectorDivider(m_body));

    m_layout = picker(UiText::string("Layout"), nullptr);
    m_layout->addItem(UiText::string("Camera window"), static_cast<int>(WebcamLayout::overlay));
    m_layout->addItem(UiText::string("50/50 top & bottom"), static_cast<int>(WebcamLayout::splitTopBottom));
    connect(m_layout, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<WebcamLayout>(m_layout->itemData(index).toInt());
        edit([chosen](WebcamSettings& s) { s.layout = chosen; });
    });
    body->addWidget(titled(UiText::string("Layout"), m_layout, m_body));

    // The floating window.
    m_overlay = new QWidget(m_body);
    auto* overlay = column(m_overlay, Spacing::xl);
    m_shape = picker(QStringLiteral("Shape"), nullptr);
    m_shape->addItem(QStringLiteral("Circle"), static_cast<int>(WebcamShape::circle));
    m_shape->addItem(QStringLiteral("Rounded rectangle"), static_cast<int>(WebcamShape::roundedRectangle));
    connect(m_shape, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<WebcamShape>(m_shape->itemData(index).toInt());
        edit([chosen](WebcamSettings& s) { s.shape = chosen; });
    });
    overlay->addWidget(titled(QStringLiteral("Shape"), m_shape, m_overlay));
    m_position = picker(UiText::string("Position"), nullptr);
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        const int chosen = m_position->itemData(index).toInt();
        if (chosen == kCustomPosition) return;   // stands for no corner: nothing to write
        WebcamSettings value = m_settings.get();
        value.position = static_cast<WebcamPosition>(chosen);
        writeThrough(m_settings, value);
        value = m_settings.get();
        value.customCenter.reset();
        writeThrough(m_settings, value);
        refresh();
        if (m_onChange) m_onChange();
    });
    overlay->addWidget(titled(UiText::string("Position"), m_position, m_overlay));
    m_size = new BoundSlider({QStringLiteral("Size"), 10, 50, 1, QStringLiteral("%"), 0, {}, std::nullopt},
                             [this] { return m_settings.get().size * 100; },
                             [this](double percent) {
                                 WebcamSettings value = m_settings.get();
                                 value.size = percent / 100;
                                 writeThrough(m_settings, value);
                             },
                             [this] { if (m_onChange) m_onChange(); }, m_overlay);
    overlay->addWidget(m_size->control());
    overlay->addWidget(secondaryNote(UiText::string("Drag the camera in the preview to move it. Drag its corner to "
                                                   "resize. This position applies to the whole video."),
                                     m_overlay));
    body->addWidget(m_overlay);

    // The split.
    m_split = new QWidget(m_body);
    auto* split = column(m_split, Spacing::xl);
    split->addWidget(secondaryNote(UiText::string("Drag the line in the preview to give the screen or the camera more room."),
                                   m_split));
    auto* ratioRow = new QHBoxLayout;
    ratioRow->setSpacing(Spacing::sm);
    auto* top = new TokenLabel(UiText::string("Top"), DesignColors::studioText(), Typography::callout(), m_split);
    ratioRow->addWidget(top);
    m_splitSlider = new DoubleSlider(m_split);
    m_splitSlider->setBounds(0.3, 0.7);
    m_splitSlider->setAccessibleName(UiText::string("Top"));
    connect(m_splitSlider, &DoubleSlider::doubleValueMoved, this, [this](double value) {
        const double ratio = splitRatioFromSlider(value);
        edit([ratio](WebcamSettings& s) { s.splitRatio = ratio; });
    });
    ratioRow->addWidget(m_splitSlider, 1);
    m_splitPercent = new TokenLabel(QString(), DesignColors::studioText(), Typography::mono(), m_split);
    m_splitPercent->setFixedWidth(36);
    m_splitPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ratioRow->addWidget(m_splitPercent);
    m_evenSplit = new QPushButton(UiText::string("50/50"), m_split);
    connect(m_evenSplit, &QPushButton::clicked, this, [this] { edit([](WebcamSettings& s) { s.splitRatio = 0.5; }); });
    ratioRow->addWidget(m_evenSplit);
    split->addLayout(ratioRow);
    m_cameraFirst = picker(UiText::string("Camera position"), nullptr);
    m_cameraFirst->addItem(UiText::string("Top"), 1);
    m_cameraFirst->addItem(UiText::string("Bottom"), 0);
    connect(m_cameraFirst, &QComboBox::activated, this, [this](int index) {
        const bool first = m_cameraFirst->itemData(index).toInt() == 1;
        edit([first](WebcamSettings& s) { s.cameraFirst = first; });
    });
    split->addWidget(titled(UiText::string("Camera position"), m_cameraFirst, m_split));
    auto* framing = new QWidget(m_split);
    auto* framingColumn = column(framing, Spacing::xs);
    framingColumn->addWidget(new TokenLabel(UiText::string("Screen framing"), DesignColors::studioText(),
                                            Typography::callout(), framing));
    m_screenMode = new SegmentedChoice(UiText::string("Screen framing"), framing);
    m_screenMode->addSegment(QStringLiteral("Fit"), static_cast<int>(CanvasContentMode::fit));
    m_screenMode->addSegment(QStringLiteral("Fill"), static_cast<int>(CanvasContentMode::fill));
    connect(m_screenMode, &SegmentedChoice::chosen, this, [this](int id) {
        edit([id](WebcamSettings& s) { s.screenContentMode = static_cast<CanvasContentMode>(id); });
    });
    framingColumn->addWidget(m_screenMode, 0, Qt::AlignLeft);
    m_screenModeText = secondaryNote(QString(), framing);
    framingColumn->addWidget(m_screenModeText);
    split->addWidget(framing);
    body->addWidget(m_split);

    m_mirror = new QCheckBox(UiText::string("Mirror camera"), m_body);
    connect(m_mirror, &QCheckBox::toggled, this, [this](bool on) { edit([on](WebcamSettings& s) { s.mirrored = on; }); });
    body->addWidget(m_mirror);
    layout->addWidget(m_body);
}

void CameraSettingsControls::refresh() {
    const WebcamSettings settings = m_settings.get();
    const Size output = m_output();
    const bool split = WebcamGeometry::usesSplitLayout(settings, output);
    {
        const QSignalBlocker a(m_show), b(m_mirror);
        m_show->setChecked(settings.isEnabled);
        m_mirror->setChecked(settings.mirrored);
    }
    m_body->setVisible(settings.isEnabled);
    m_layout->parentWidget()->setVisible(output.height > output.width);
    selectData(m_layout, static_cast<int>(split ? WebcamLayout::splitTopBottom : WebcamLayout::overlay));
    m_overlay->setVisible(!split);
    m_split->setVisible(split);

    selectData(m_shape, static_cast<int>(settings.shape));
    {
        const QSignalBlocker blocker(m_position);
        const bool custom = settings.customCenter.has_value();
        const bool listsCustom = m_position->count() > 0 && m_position->itemData(0).toInt() == kCustomPosition;
        if (m_position->count() == 0 || custom != listsCustom) {
            m_position->clear();
            if (custom) m_position->addItem(UiText::string("Custom"), kCustomPosition);
            const char* const names[] = {"Top left", "Top right", "Bottom left", "Bottom right"};
            for (WebcamPosition position : kAllWebcamPositions)
                m_position->addItem(QString::fromLatin1(names[static_cast<int>(position)]), static_cast<int>(position));
        }
        selectData(m_position, custom ? kCustomPosition : static_cast<int>(settings.position));
    }
    m_size->refresh();

    m_splitSlider->showValue(settings.splitRatio);
    m_splitPercent->setText(QString::fromStdString(splitPercentText(settings.splitRatio)));
    m_evenSplit->setEnabled(settings.splitRatio != 0.5);
    selectData(m_cameraFirst, settings.cameraFirst ? 1 : 0);
    m_screenMode->setCurrent(static_cast<int>(settings.screenContentMode));
    m_screenModeText->setText(settings.screenContentMode == CanvasContentMode::fit
                                  ? UiText::string("Fit keeps the whole screen visible.")
                                  : UiText::string("Fill crops the screen to cover its half."));
    notifyWatched(settings);
}

void CameraSettingsControls::notifyWatched(const WebcamSettings& now) {
    if (!m_watched) {
        m_watched = now;
        return;
    }
    const WebcamSettings before = *std::exchange(m_watched, now);
    const bool changes[] = {before.isEnabled != now.isEnabled,
                            before.mirrored != now.mirrored,
                            before.layout != now.layout,
                            before.shape != now.shape,
                            !(before.splitRatio == now.splitRatio ||
                              (std::isnan(before.splitRatio) && std::isnan(now.splitRatio))),
                            before.cameraFirst != now.cameraFirst,
                            before.screenContentMode != now.screenContentMode};
    for (bool changed : changes)
        if (changed && m_onChange) m_onChange();
}

}  // namespace vorlane
