#include "Views/Inspector/PresetPickerView.h"

#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Inspector/SettingsRules.h"
#include "Views/Inspector/InspectorStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlane {

namespace {

// After a chip's content; before it and above and below, the scale's steps.
constexpr int kChipTrailingPadding = 5;

QToolButton* symbolButton(const QString& symbol, int size, const QColor& color, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon(SymbolImage::pixmap(symbol, size, color)));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// The same in a token's colour, following the appearance.
QToolButton* symbolButton(const QString& symbol, int size, const AdaptiveColor& color, const QString& tip, QWidget* parent) {
    QToolButton* button = symbolButton(symbol, size, QColor(Qt::transparent), tip, parent);
    button->setIcon(SymbolImage::icon(symbol, color));
    return button;
}

// A plain-looking button holding a preset's name as plain text.
QPushButton* presetNameButton(const std::string& name, int pixelSize, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(name), parent);
    button->setFlat(true);
    button->setFont(Typography::text(pixelSize));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The rounded face of a chip: the accent at 15 % with a half-accent line when active, the control
// background with a separator line otherwise.
class ChipFrame : public QFrame {
public:
    ChipFrame(bool active, QWidget* parent) : QFrame(parent), m_active(active) {}
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, CornerRadius::md, CornerRadius::md);
        QColor accent = DesignColors::studioAccent();
        QColor fill = accent;
        fill.setAlphaF(0.15);
        QColor line = accent;
        line.setAlphaF(0.5);
        painter.fillPath(shape, m_active ? fill : QColor(DesignColors::studioRaised()));
        painter.setPen(QPen(m_active ? line : QColor(DesignColors::studioStroke()), 1));
        painter.drawPath(shape);
    }

private:
    bool m_active;
};

// A small filled circle: the active row's mark.
class ActiveDot : public QWidget {
public:
    ActiveDot(bool active, QWidget* parent) : QWidget(parent), m_active(active) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_active) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(DesignColors::studioAccent()));
        painter.drawEllipse(rect());
    }

private:
    bool m_active;
};

QFrame* popover(int width, QWidget* owner) {
    auto* frame = new QFrame(owner, Qt::Popup);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFixedWidth(width);
    frame->setAutoFillBackground(true);
    return frame;
}

void showUnder(QFrame* popover, QWidget* anchor) {
    popover->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x() - popover->width() / 2 + anchor->width() / 2, area.left(),
                           std::max(area.left(), area.right() - popover->width())));
    }
    popover->move(at);
    popover->show();
}

}  // namespace

// ---- PresetManagementRow ----------------------------------------------------------------------------------

PresetManagementRow::PresetManagementRow(PresetPickerModel& model, const RenderSettingsPreset& preset, QWidget* parent)
    : QWidget(parent), m_model(model), m_id(preset.id) {
    const bool active = model.isActive(preset.id);
    const bool modified = active && model.isModified();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, Spacing::xxs, 0, Spacing::xxs);
    row->setSpacing(Spacing::xs);

    auto* arrows = new QWidget(this);
    arrows->setFixedWidth(14);
    auto* arrowColumn = new QVBoxLayout(arrows);
    arrowColumn->setContentsMargins(0, 0, 0, 0);
    arrowColumn->setSpacing(0);
    const Uuid id = preset.id;
    auto arrow = [&](const char* symbol, PresetPickerModel::MoveDirection direction) {
        const bool possible = model.canMove(id, direction);
        auto* button = symbolButton(QString::fromLatin1(symbol), 8,
                                    possible ? QColor(DesignColors::studioSecondary()) : QColor(Qt::transparent),
                                    QString(), arrows);
        button->setFixedSize(14, 10);
        button->setEnabled(possible);
        connect(button, &QToolButton::clicked, this, [this, id, direction] { m_model.move(id, direction); });
        arrowColumn->addWidget(button);
        return button;
    };
    m_up = arrow("chevron.up", PresetPickerModel::MoveDirection::up);
    m_down = arrow("chevron.down", PresetPickerModel::MoveDirection::down);
    row->addWidget(arrows);
    row->addWidget(new ActiveDot(active, this), 0, Qt::AlignVCenter);

    m_name = presetNameButton(preset.name, 12, this);
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_name, &QPushButton::clicked, this, &PresetManagementRow::startEditing);
    row->addWidget(m_name, 1);
    m_field = new QLineEdit(this);
    m_field->setFont(Typography::callout());
    m_field->setPlaceholderText(UiText::string("inspector.preset.field_name", "Name"));
    m_field->hide();
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &PresetManagementRow::finishEditing);
    row->addWidget(m_field, 1);

    if (modified) {
        m_overwrite = symbolButton(QStringLiteral("square.and.arrow.down"), 11, DesignColors::studioAccent(),
                                   UiText::string("inspector.preset.overwrite", "Overwrite with Current Settings"), this);
        connect(m_overwrite, &QToolButton::clicked, this, [this] { m_model.update(m_id); });
        row->addWidget(m_overwrite);
    }
    m_delete = symbolButton(QStringLiteral("trash"), 11, DesignColors::destructive(),
                            UiText::string("inspector.preset.delete_title", "Delete Preset"), this);
    connect(m_delete, &QToolButton::clicked, this, [this] { m_model.remove(m_id); });
    row->addWidget(m_delete);
}

bool PresetManagementRow::isEditing() const { return !m_field->isHidden(); }

void PresetManagementRow::startEditing() {
    m_field->setText(m_name->text());
    m_name->hide();
    m_field->show();
    m_field->setFocus();
    m_field->selectAll();
}

void PresetManagementRow::stopEditing() {
    m_field->hide();
    m_name->show();
}

void PresetManagementRow::finishEditing() {
    const std::string typed = m_field->text().toStdString();
    stopEditing();
    m_model.rename(m_id, typed);   // a blank name keeps the old one
}

bool PresetManagementRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        stopEditing();
        return true;   // not the popover's: it stays open
    }
    return QWidget::eventFilter(watched, event);
}

// ---- PresetPickerView -------------------------------------------------------------------------------------

PresetPickerView::PresetPickerView(PresetManager& store, ValueBinding<RenderSettings> settings, bool hasWebcam,
                                   std::function<void()> onChange, QWidget* parent)
    : QWidget(parent),
      m_model(std::make_unique<PresetPickerModel>(store, std::move(settings), hasWebcam, std::move(onChange))) {
    setObjectName(QStringLiteral("presetPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::sm);

    auto* header = new QHBoxLayout;
    auto* label = new TokenLabel(UiText::string("inspector.preset.label", "Preset"), DesignColors::studioSecondary(),
                                 Typography::subheading(), this);
    header->addWidget(label);
    header->addStretch(1);
    m_save = symbolButton(QStringLiteral("plus.circle"), 12, DesignColors::studioText(),
                          UiText::string("inspector.preset.save_current", "Save Current Settings as Preset"), this);
    connect(m_save, &QToolButton::clicked, this, &PresetPickerView::openSavePopover);
    header->addWidget(m_save);
    column->addLayout(header);

    m_chipScroll = new QScrollArea(this);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chipHolder = new QWidget;
    m_chipLayout = new QHBoxLayout(m_chipHolder);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(Spacing::xs);
    m_chipScroll->setWidget(m_chipHolder);
    m_chipScroll->setFixedHeight(26);
    column->addWidget(m_chipScroll);
    m_manage = symbolButton(QStringLiteral("gearshape"), 10, DesignColors::studioSecondary(),
                            UiText::string("inspector.preset.manage", "Manage Presets"), this);
    connect(m_manage, &QToolButton::clicked, this, &PresetPickerView::openManagePopover);

    // The save popover.
    m_savePopover = popover(240, this);
    auto* save = new QVBoxLayout(m_savePopover);
    save->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    save->setSpacing(Spacing::lg);
    save->addWidget(new TokenLabel(UiText::string("inspector.preset.save_title", "Save Preset"), DesignColors::studioText(),
                                   Typography::heading(), m_savePopover));
    m_saveName = new QLineEdit(m_savePopover);
    m_saveName->setPlaceholderText(UiText::string("inspector.preset.name", "Preset Name"));
    connect(m_saveName, &QLineEdit::returnPressed, this, &PresetPickerView::savePreset);
    save->addWidget(m_saveName);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(UiText::string("inspector.preset.cancel", "Cancel"), m_savePopover);
    connect(cancel, &QPushButton::clicked, m_savePopover, &QFrame::hide);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_saveConfirm = new QPushButton(UiText::string("inspector.preset.save", "Save"), m_savePopover);
    m_saveConfirm->setDefault(true);
    connect(m_saveConfirm, &QPushButton::clicked, this, &PresetPickerView::savePreset);
    buttons->addWidget(m_saveConfirm);
    save->addLayout(buttons);
    connect(m_saveName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_saveConfirm->setEnabled(!trimmedPresetName(text.toStdString()).empty());
    });

    // The management popover.
    m_managePopover = popover(280, this);
    auto* manage = new QVBoxLayout(m_managePopover);
    manage->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    manage->setSpacing(Spacing::lg);
    manage->addWidget(new TokenLabel(UiText::string("inspector.preset.manage_title", "Manage Presets"),
                                     DesignColors::studioText(), Typography::heading(), m_managePopover));
    auto* rowsScroll = new QScrollArea(m_managePopover);
    rowsScroll->setFrameShape(QFrame::NoFrame);
    rowsScroll->setWidgetResizable(true);
    rowsScroll->setMaximumHeight(300);
    rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHolder = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(Spacing::xxs);
    rowsScroll->setWidget(m_rowsHolder);
    manage->addWidget(rowsScroll);

    connect(m_model.get(), &PresetPickerModel::changed, this, [this] {
        rebuildChips();
        rebuildManagementRows();
    });
    rebuildChips();
    rebuildManagementRows();
}

void PresetPickerView::refresh() {
    if (m_model->isModified() == m_shownModified) return;
    rebuildChips();
    rebuildManagementRows();
}

void PresetPickerView::rebuildChips() {
    m_shownModified = m_model->isModified();
    // The button that asked for this may be on an old chip: let it finish first.
    while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_manage) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_chips.clear();
    for (const RenderSettingsPreset& preset : m_model->presets()) {
        const bool active = m_model->isActive(preset.id);
        auto* frame = new ChipFrame(active, m_chipHolder);
        frame->setObjectName(QStringLiteral("presetChip"));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(Spacing::sm, Spacing::xxs, kChipTrailingPadding, Spacing::xxs);
        row->setSpacing(Spacing::xxs);
        Chip chip{frame, presetNameButton(preset.name, 10, frame), nullptr, nullptr};
        const Uuid id = preset.id;
        connect(chip.name, &QPushButton::clicked, this, [this, id] { m_model->apply(id); });
        row->addWidget(chip.name);
        if (active && m_shownModified) {
            chip.update = symbolButton(QStringLiteral("arrow.uturn.backward.circle.fill"), 10, DesignColors::studioAccent(),
                                       UiText::string("inspector.preset.update_current", "Update preset with current settings"),
                                       frame);
            connect(chip.update, &QToolButton::clicked, this, [this, id] { m_model->update(id); });
            row->addWidget(chip.update);
        }
        chip.remove = symbolButton(QStringLiteral("xmark"), 7, DesignColors::studioSecondary(),
                                   UiText::string("inspector.preset.delete", "Delete preset"), frame);
        connect(chip.remove, &QToolButton::clicked, this, [this, id] { m_model->remove(id); });
        row->addWidget(chip.remove);
        m_chipLayout->addWidget(frame);
        m_chips.push_back(chip);
    }
    m_chipLayout->addWidget(m_manage);
    m_chipLayout->addStretch(1);
    m_chipScroll->setVisible(!m_model->presets().empty());
    m_manage->setVisible(!m_model->presets().empty());
}

void PresetPickerView::rebuildManagementRows() {
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto& presets = m_model->presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        m_rowsLayout->addWidget(new PresetManagementRow(*m_model, presets[i], m_rowsHolder));
        if (i + 1 < presets.size()) m_rowsLayout->addWidget(inspectorDivider(m_rowsHolder));
    }
    m_rowsLayout->addStretch(1);
    if (m_managePopover->isVisible()) m_managePopover->adjustSize();
}

std::vector<PresetManagementRow*> PresetPickerView::managementRows() const {
    std::vector<PresetManagementRow*> rows;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto* row = qobject_cast<PresetManagementRow*>(m_rowsLayout->itemAt(i)->widget())) rows.push_back(row);
    return rows;
}

void PresetPickerView::openSavePopover() {
    m_saveName->clear();
    m_saveConfirm->setEnabled(false);
    showUnder(m_savePopover, m_save);
    m_saveName->setFocus();
}

QWidget* PresetPickerView::chipRow() const { return m_chipScroll; }

void PresetPickerView::openManagePopover() { showUnder(m_managePopover, m_manage); }

void PresetPickerView::savePreset() {
    if (!m_model->save(m_saveName->text().toStdString())) return;   // blank: the popover stays
    m_savePopover->hide();
}

}  // namespace vorlane
