#include "DesignSystem/DesignSystemGallery.h"

#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace vorlane {

namespace {

constexpr int kGalleryWidth = 560;

// A square of one colour token, painted at paint time so it follows the appearance.
class Swatch : public QWidget {
public:
    Swatch(const AdaptiveColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(28, 20); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color.current()); }

private:
    const AdaptiveColor& m_color;
};

}  // namespace

const char* DesignSystemGallery::pageName(Page page) {
    switch (page) {
    case Page::colors: return "colors";
    case Page::buttons: return "buttons";
    case Page::labels: return "labels";
    case Page::sliders: return "sliders";
    case Page::settings: return "settings";
    }
    return "colors";
}

DesignSystemGallery::DesignSystemGallery(Page page, QWidget* parent) : QWidget(parent), m_page(page) {
    setFixedWidth(kGalleryWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    switch (page) {
    case Page::colors: buildColors(); break;
    case Page::buttons: buildButtons(); break;
    case Page::labels: buildLabels(); break;
    case Page::sliders: buildSliders(); break;
    case Page::settings: buildSettings(); break;
    }
    layout->addStretch(1);
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { update(); });
}

void DesignSystemGallery::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), DesignColors::studioPanel().current());
}

void DesignSystemGallery::buildColors() {
    const std::pair<const char*, const AdaptiveColor*> tokens[] = {
        {"studioCanvas", &DesignColors::studioCanvas()},       {"studioPanel", &DesignColors::studioPanel()},
        {"studioRaised", &DesignColors::studioRaised()},       {"studioStroke", &DesignColors::studioStroke()},
        {"studioText", &DesignColors::studioText()},           {"studioSecondary", &DesignColors::studioSecondary()},
        {"studioAccent", &DesignColors::studioAccent()},       {"studioAction", &DesignColors::studioAction()},
        {"destructive", &DesignColors::destructive()},         {"success", &DesignColors::success()},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int index = 0;
    for (const auto& [name, token] : tokens) {
        const int row = index / 2, column = (index % 2) * 2;
        auto* swatch = new Swatch(*token, this);
        swatch->setObjectName(QStringLiteral("swatch.%1").arg(QLatin1String(name)));
        grid->addWidget(swatch, row, column);
        grid->addWidget(new TokenLabel(QLatin1String(name), DesignColors::studioText(), Typography::mono(), this), row,
                        column + 1);
        ++index;
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(grid);
}

void DesignSystemGallery::buildButtons() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    struct Variant {
        const char* name;
        bool prominent;
        bool compact;
        const char* text;
    };
    const Variant variants[] = {{"regular", false, false, "Export"},
                                {"prominent", true, false, "Record"},
                                {"compact", false, true, "+"}};
    const char* states[] = {"idle", "hovered", "pressed", "disabled"};
    for (const Variant& variant : variants) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (const char* state : states) {
            auto* button = new StudioButton(QLatin1String(variant.text), variant.prominent, variant.compact, this);
            button->setObjectName(QStringLiteral("studio.%1.%2").arg(QLatin1String(variant.name), QLatin1String(state)));
            const std::string_view which(state);
            if (which == "hovered") button->setHovered(true);
            if (which == "pressed") button->setDown(true);
            if (which == "disabled") button->setEnabled(false);
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    auto* long_row = new QHBoxLayout;
    auto* longButton = new StudioButton(QStringLiteral("Export the whole project as a video"), false, false, this);
    longButton->setObjectName(QStringLiteral("studio.long"));
    long_row->addWidget(longButton);
    long_row->addStretch(1);
    column->addLayout(long_row);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(12);
    const QIcon icon(SymbolImage::pixmap(QStringLiteral("sparkles"), 16, DesignColors::studioText().current()));
    for (const char* state : {"idle", "hovered", "pressed"}) {
        auto* button = new ToolbarIconButton(icon, this);
        button->setObjectName(QStringLiteral("toolbar.%1").arg(QLatin1String(state)));
        const std::string_view which(state);
        if (which == "hovered") button->setHovered(true);
        if (which == "pressed") {
            button->setDown(true);
            button->setPressScale(ToolbarIconButton::kPressedScale);
        }
        tools->addWidget(button);
    }
    tools->addStretch(1);
    column->addLayout(tools);
}

void DesignSystemGallery::buildLabels() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* plain = new SectionHeader(QStringLiteral("Zoom"), QString(), nullptr, this);
    plain->setObjectName(QStringLiteral("header.plain"));
    column->addWidget(plain);
    auto* accent = new SectionHeader(QStringLiteral("Smart generation"), QStringLiteral("sparkles"), nullptr, this);
    accent->setObjectName(QStringLiteral("header.icon"));
    column->addWidget(accent);
    auto* coloured = new SectionHeader(QStringLiteral("Exported"), QStringLiteral("sparkles"),
                                       &DesignColors::success(), this);
    coloured->setObjectName(QStringLiteral("header.coloured"));
    column->addWidget(coloured);

    const std::pair<const char*, SubSectionLabel*> labels[] = {
        {"label.standard", new SubSectionLabel(QStringLiteral("Strength"), QStringLiteral("70 %"),
                                               SubSectionLabel::LabelStyle::standard, this)},
        {"label.standard.novalue", new SubSectionLabel(QStringLiteral("Padding"), std::nullopt,
                                                       SubSectionLabel::LabelStyle::standard, this)},
        {"label.compact", new SubSectionLabel(QStringLiteral("Scale"), QStringLiteral("1.5x"),
                                              SubSectionLabel::LabelStyle::compact, this)},
    };
    for (const auto& [name, label] : labels) {
        label->setObjectName(QLatin1String(name));
        column->addWidget(label);
    }
}

void DesignSystemGallery::buildSliders() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* strength = new SliderWithField(QStringLiteral("Strength"), 70, 0, 100, 1, QStringLiteral("%"), 0, {},
                                         std::nullopt, {}, this);
    strength->setObjectName(QStringLiteral("slider.percent"));
    column->addWidget(strength);
    auto* scale = new SliderWithField(QStringLiteral("Cursor scale"), 2.5, 0.5, 4, 0.1, QStringLiteral("x"), 1,
                                      {{QStringLiteral("1x"), 1}, {QStringLiteral("2x"), 2}, {QStringLiteral("3x"), 3}},
                                      QStringLiteral("Size of the cursor relative to the screen."), {}, this);
    scale->setObjectName(QStringLiteral("slider.presets"));
    column->addWidget(scale);
}

void DesignSystemGallery::buildSettings() {
    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* atDefault = new SettingSlider(QStringLiteral("Dead zone"), 0.35, 0, 1, 0.35, QStringLiteral("s"), rows);
    atDefault->setObjectName(QStringLiteral("setting.default"));
    atDefault->setHovering(true);
    auto* changed = new SettingSlider(QStringLiteral("Spring response"), 0.9, 0, 2, 0.5, QString(), rows);
    changed->setObjectName(QStringLiteral("setting.changed"));
    changed->setHovering(true);
    auto* changedAway = new SettingSlider(QStringLiteral("Sample rate"), 60, 1, 120, 30, QStringLiteral("Hz"), rows);
    changedAway->setObjectName(QStringLiteral("setting.changed.away"));
    auto* range = new RangeSettingSlider(QStringLiteral("Zoom"), 1.5, 3, 1, 5, 1.2, 2.5, rows);
    range->setObjectName(QStringLiteral("setting.range"));
    range->setHovering(true);
    auto* stepper = new SettingStepper(QStringLiteral("Look-ahead frames"), 4, 0, 10, 4, rows);
    stepper->setObjectName(QStringLiteral("setting.stepper"));
    for (QWidget* row : {static_cast<QWidget*>(atDefault), static_cast<QWidget*>(changed),
                         static_cast<QWidget*>(changedAway), static_cast<QWidget*>(range),
                         static_cast<QWidget*>(stepper)})
        stack->addWidget(row);
    auto* section = new SettingsSection(QStringLiteral("Camera"), rows, this);
    section->setObjectName(QStringLiteral("setting.section"));
    static_cast<QVBoxLayout*>(layout())->addWidget(section);
}

}  // namespace vorlane
