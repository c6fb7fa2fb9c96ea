#include "Views/Settings/GenerationSettingsView.h"

#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Settings/GenerationSettingFields.h"
#include "ViewModels/Settings/GenerationSettingsViewModel.h"
#include "Views/Settings/SegmentedPicker.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A menu shows "&" as a mnemonic marker; a preset's name is shown as typed.
QString menuTitle(const std::string& name) { return QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

GenerationSettingsView::GenerationSettingsView(std::unique_ptr<GenerationSettingsViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("GenerationSettingsView"));
    setMinimumSize(420, 400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* stackHolder = new QWidget(scroll);
    auto* stack = new QVBoxLayout(stackHolder);
    stack->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    stack->setSpacing(Spacing::lg);
    auto addSection = [&](QString title, QWidget* content) {
        // The disclosure button reads "&" as a mnemonic marker ("Cursor & Keystroke").
        auto* section = new SettingsSection(title.replace(QLatin1Char('&'), QStringLiteral("&&")), content, stackHolder);
        stack->addWidget(section);
        m_sections.push_back(section);
    };
    addSection(UiText::string("generation_settings.section.mode", "Generation Mode"), buildModeContent());
    const auto sections = generationSettingSections();
    for (size_t index = 0; index < sections.size(); ++index)
        addSection(QString::fromStdString(sections[index].title()), buildSectionContent(index));
    stack->addStretch(1);
    scroll->setWidget(stackHolder);
    column->addWidget(scroll, 1);

    connect(m_viewModel.get(), &GenerationSettingsViewModel::editingSettingsChanged, this, &GenerationSettingsView::showSettings);
    connect(m_viewModel.get(), &GenerationSettingsViewModel::scopeChanged, this,
            [this] { m_scopePicker->setCurrentIndex(static_cast<int>(m_viewModel->scope())); });
    connect(m_viewModel.get(), &GenerationSettingsViewModel::presetsChanged, this, &GenerationSettingsView::rebuildPresetsMenu);
    showSettings();
}

GenerationSettingsView::~GenerationSettingsView() = default;

QWidget* GenerationSettingsView::buildTopBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, Spacing::sm);
    row->setSpacing(Spacing::xs);

    m_scopePicker = new SegmentedPicker({UiText::string("generation_settings.scope.app_defaults", "App Defaults"),
                                         UiText::string("generation_settings.scope.this_project", "This Project")},
                                        bar);
    m_scopePicker->setObjectName(QStringLiteral("ScopePicker"));
    // 240 px; narrower only when the window is too narrow for the whole bar.
    m_scopePicker->setMaximumWidth(240);
    m_scopePicker->setMinimumWidth(160);
    m_scopePicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scopePicker->setCurrentIndex(static_cast<int>(m_viewModel->scope()));
    connect(m_scopePicker, &SegmentedPicker::chosen, this,
            [this](int index) { m_viewModel->setScope(static_cast<GenerationSettingsScope>(index)); });
    row->addWidget(m_scopePicker, 100);   // up to its 240 px before the spacer takes the rest

    m_presetsButton = new QToolButton(bar);
    m_presetsButton->setText(UiText::string("generation_settings.menu.presets", "Presets"));
    TokenColors::setSymbol(m_presetsButton, QStringLiteral("archivebox"), 32, DesignColors::studioText());
    m_presetsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_presetsButton->setPopupMode(QToolButton::InstantPopup);
    m_presetsButton->setFont(Typography::callout());
    m_presetsButton->setIconSize(QSize(14, 14));
    m_presetsButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_presetsMenu = new QMenu(m_presetsButton);
    m_presetsButton->setMenu(m_presetsMenu);
    rebuildPresetsMenu();
    row->addWidget(m_presetsButton);
    row->addStretch(1);

    auto* resetAll = new StudioButton(UiText::string("generation_settings.action.reset_all", "Reset All"), false, false, bar);
    connect(resetAll, &QAbstractButton::clicked, this, [this] { m_viewModel->resetAll(); });
    m_resetAll = resetAll;
    row->addWidget(resetAll);

    auto* regenerate = new StudioButton(UiText::string("generation_settings.action.regenerate", "Regenerate"), true, false, bar);
    regenerate->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("arrow.clockwise"), 32, Qt::white)));
    regenerate->setIconSize(QSize(12, 12));
    connect(regenerate, &QAbstractButton::clicked, this, [this] { m_viewModel->regenerate(); });
    m_regenerate = regenerate;
    row->addWidget(regenerate);
    return bar;
}

void GenerationSettingsView::rebuildPresetsMenu() {
    m_presetsMenu->clear();
    for (QMenu* submenu : m_presetsMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) submenu->deleteLater();
    connect(m_presetsMenu->addAction(UiText::string("generation_settings.menu.save_preset", "Save as Preset...")), &QAction::triggered,
            this, &GenerationSettingsView::presentSavePresetSheet);
    const auto& presets = m_viewModel->presets();
    if (presets.empty()) return;
    m_presetsMenu->addSeparator();
    for (const GenerationSettingsPreset& preset : presets) {
        const Uuid id = preset.id;
        connect(m_presetsMenu->addAction(menuTitle(preset.name)), &QAction::triggered, this,
                [this, id] { m_viewModel->loadPreset(id); });
    }
    m_presetsMenu->addSeparator();
    QMenu* deleteMenu = m_presetsMenu->addMenu(UiText::string("generation_settings.menu.delete_preset", "Delete Preset"));
    for (const GenerationSettingsPreset& preset : presets) {
        const Uuid id = preset.id;
        QAction* remove = deleteMenu->addAction(
            QIcon(SymbolImage::pixmap(QStringLiteral("trash"), 32, DesignColors::destructive().current())), menuTitle(preset.name));
        // Deleted at once, without asking; the menu is rebuilt when the list changes.
        connect(remove, &QAction::triggered, this, [this, id] { m_viewModel->deletePreset(id); }, Qt::QueuedConnection);
    }
}

QWidget* GenerationSettingsView::buildModeContent() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    auto* label = new TokenLabel(UiText::string("generation_settings.mode", "Mode"), DesignColors::studioText(), Typography::text(TextSize::subheadline), content);
    label->setFixedWidth(160);
    row->addWidget(label);
    m_modePicker = new SegmentedPicker({UiText::string("generation_settings.mode.continuous", "Continuous"),
                                        UiText::string("generation_settings.mode.segment_based", "Segment Based")},
                                       content);
    m_modePicker->setObjectName(QStringLiteral("GenerationModePicker"));
    connect(m_modePicker, &SegmentedPicker::chosen, this, [this](int index) {
        m_viewModel->edit([index](GenerationSettings& s) { s.mode = allGenerationModes[static_cast<size_t>(index)]; });
    });
    row->addWidget(m_modePicker, 1);
    m_refreshers.push_back([this] { m_modePicker->setCurrentIndex(static_cast<int>(m_viewModel->editingSettings().mode)); });
    return content;
}

template <class Value, class Control, class Changed, class Show, class Field>
void GenerationSettingsView::bindField(Control* control, Changed changed, Show show, Field& (*field)(GenerationSettings&)) {
    GenerationSettingsViewModel* model = m_viewModel.get();
    connect(control, changed, this, [model, field](Value value) {
        model->edit([&](GenerationSettings& s) { field(s) = static_cast<Field>(value); });
    });
    m_refreshers.push_back([model, control, show, field] {
        GenerationSettings settings = model->editingSettings();
        const QSignalBlocker quiet(control);
        (control->*show)(static_cast<Value>(field(settings)));
    });
}

QWidget* GenerationSettingsView::buildSectionContent(size_t sectionIndex) {
    const GenerationSettingSection& section = generationSettingSections()[sectionIndex];
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::sm);
    const GenerationSettings shown = m_viewModel->editingSettings();
    GenerationSettingsViewModel* model = m_viewModel.get();
    for (const GenerationSettingRow& row : section.rows) {
        const QString label = QString::fromStdString(row.label());
        switch (row.kind) {
        case SettingRowKind::slider: {
            auto* slider = new SettingSlider(label, row.numberIn(shown), row.lower, row.upper, row.resetValue,
                                             QString::fromUtf8(row.unit), content);
            bindField<double>(slider, &SettingSlider::valueChanged, &SettingSlider::setValue, row.number);
            stack->addWidget(slider);
            break;
        }
        case SettingRowKind::range: {
            auto* range = new RangeSettingSlider(label, row.numberIn(shown), row.maximumIn(shown), row.lower, row.upper,
                                                 row.resetValue, row.resetMaximum, content);
            range->minimumSlider()->setAccessibleName(label + QStringLiteral(" Min"));
            range->maximumSlider()->setAccessibleName(label + QStringLiteral(" Max"));
            connect(range, &RangeSettingSlider::rangeChanged, this, [model, &row](double min, double max) {
                model->edit([&](GenerationSettings& s) {
                    row.number(s) = min;
                    row.maximum(s) = max;
                });
            });
            m_refreshers.push_back([model, range, &row] {
                const GenerationSettings settings = model->editingSettings();
                const QSignalBlocker quiet(range);
                range->setMinimum(row.numberIn(settings));
                range->setMaximum(row.maximumIn(settings));
            });
            stack->addWidget(range);
            break;
        }
        case SettingRowKind::stepper: {
            auto* stepper = new SettingStepper(label, row.integerIn(shown), static_cast<long long>(row.lower),
                                               static_cast<long long>(row.upper), static_cast<long long>(row.resetValue), content);
            bindField<long long>(stepper, &SettingStepper::valueChanged, &SettingStepper::setValue, row.integer);
            stack->addWidget(stepper);
            break;
        }
        case SettingRowKind::toggle: {
            auto* toggle = new QCheckBox(label, content);
            toggle->setFont(Typography::text(TextSize::subheadline));
            toggle->setChecked(row.flagIn(shown));
            bindField<bool>(toggle, &QCheckBox::toggled, &QCheckBox::setChecked, row.flag);
            stack->addWidget(toggle);
            break;
        }
        case SettingRowKind::heading:
            stack->addWidget(new TokenLabel(label, DesignColors::studioSecondary(), Typography::caption(), content));
            break;
        case SettingRowKind::divider: stack->addWidget(divider(content)); break;
        }
    }
    return content;
}

void GenerationSettingsView::showSettings() {
    for (const auto& refresh : m_refreshers) refresh();
}

void GenerationSettingsView::presentSavePresetSheet() {
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
        return;
    }
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("SavePresetSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(UiText::string("generation_settings.sheet.save_preset", "Save Preset"));
    sheet->setFixedWidth(300);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->setSpacing(Spacing::xl);
    column->addWidget(new TokenLabel(UiText::string("generation_settings.sheet.save_preset", "Save Preset"), DesignColors::studioText(),
                                     Typography::heading(), sheet));
    m_presetName = new QLineEdit(sheet);
    m_presetName->setPlaceholderText(UiText::string("generation_settings.sheet.preset_name", "Preset Name"));
    column->addWidget(m_presetName);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(UiText::string("generation_settings.sheet.cancel", "Cancel"), sheet);
    cancel->setAutoDefault(false);
    m_sheetSave = new QPushButton(UiText::string("generation_settings.sheet.save", "Save"), sheet);
    m_sheetSave->setDefault(true);
    m_sheetSave->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_sheetSave);
    column->addLayout(buttons);
    connect(m_presetName, &QLineEdit::textChanged, m_sheetSave, [this](const QString& name) { m_sheetSave->setEnabled(!name.isEmpty()); });
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    connect(m_sheetSave, &QPushButton::clicked, sheet, [this, sheet] {
        // The name exactly as typed: not trimmed, and a name already used gives a second preset.
        if (m_viewModel->savePreset(m_presetName->text().toStdString())) sheet->accept();
    });
    m_sheet = sheet;
    sheet->show();
    m_presetName->setFocus();
}

}  // namespace vorlane
