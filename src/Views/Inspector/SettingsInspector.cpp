#include "Views/Inspector/SettingsInspector.h"

#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/UiText.h"
#include "Views/Inspector/FillerRemovalControls.h"
#include "Views/Inspector/NewVoiceControls.h"

#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "Render/CanvasComposition.h"
#include "ViewModels/Inspector/SettingsRules.h"
#include "Views/Inspector/CameraSettingsControls.h"
#include "Views/Inspector/InspectorStyle.h"
#include "Views/Inspector/PresetPickerView.h"
#include "Views/Inspector/SettingsControls.h"
#include "Views/Inspector/VoiceProcessingControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vorlane {

namespace {

// Between the columns and the rows of the gradient swatches.
constexpr int kGradientGridSpacing = 7;
// Between the rows of the frame block and of the background style section.
constexpr int kBlockRowSpacing = 14;
// Between the parts of the audio page.
constexpr int kAudioPageSpacing = 18;

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QColor qColor(const RgbaColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

RgbaColor rgbaColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

// A picker with its title on the left, as the platform's pop-up menus show them.
QComboBox* titledPicker(const QString& title, QVBoxLayout* into, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::sm);
    auto* label = new TokenLabel(title, DesignColors::studioText(), Typography::callout(), parent);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    row->addStretch(1);
    auto* box = new QComboBox(parent);
    box->setAccessibleName(title);
    row->addWidget(box);
    into->addLayout(row);
    return box;
}

// Puts `items` into `box` when they differ from what it lists, and selects `current`; emits nothing.
template <class Item>
void showItems(QComboBox* box, const std::vector<Item>& items, const Item& current,
               const std::function<QString(const Item&)>& title) {
    const QSignalBlocker blocker(box);
    bool same = box->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == title(items[i]);
    if (!same) {
        box->clear();
        for (const Item& item : items) box->addItem(title(item));
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == current) box->setCurrentIndex(static_cast<int>(i));
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

void drawCheckMark(QPainter& painter, const QRectF& box, const QColor& color, double width) {
    QPainterPath mark;
    mark.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    mark.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    mark.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
}

}  // namespace

// ---- swatches -------------------------------------------------------------------------------------------

BackgroundSwatch* BackgroundSwatch::gradient(const GradientStyle& gradient, const QString& name, QWidget* parent) {
    auto* swatch = new BackgroundSwatch(parent);
    swatch->m_gradient = gradient;
    swatch->m_name = name;
    swatch->setToolTip(UiText::format("%@ gradient", "%@ gradient", name.toStdString()));
    swatch->setAccessibleName(UiText::format("%@ gradient background", "%@ gradient background", name.toStdString()));
    swatch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    swatch->setMinimumWidth(10);
    swatch->setFixedHeight(38);
    return swatch;
}

BackgroundSwatch* BackgroundSwatch::solid(const RgbaColor& color, const QString& name, bool darkCheckMark,
                                          QWidget* parent) {
    auto* swatch = new BackgroundSwatch(parent);
    swatch->m_color = color;
    swatch->m_name = name;
    swatch->m_darkCheck = darkCheckMark;
    swatch->setToolTip(name);
    swatch->setAccessibleName(UiText::format("%@ background", "%@ background", name.toStdString()));
    swatch->setFixedSize(26, 26);
    return swatch;
}

QSize BackgroundSwatch::sizeHint() const { return m_gradient ? QSize(40, 38) : QSize(26, 26); }

void BackgroundSwatch::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void BackgroundSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = DesignColors::accent();
    if (m_gradient) {
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, CornerRadius::md, CornerRadius::md);
        QLinearGradient fill(box.left() + m_gradient->startPoint.x * box.width(),
                             box.top() + m_gradient->startPoint.y * box.height(),
                             box.left() + m_gradient->endPoint.x * box.width(),
                             box.top() + m_gradient->endPoint.y * box.height());
        const auto& colors = m_gradient->colors;
        for (std::size_t i = 0; i < colors.size(); ++i)
            fill.setColorAt(colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1), qColor(colors[i]));
        painter.fillPath(shape, fill);
        if (m_selected) {
            painter.setPen(QPen(accent, 2));
            painter.drawPath(shape);
            const QRectF mark(box.center().x() - 8, box.center().y() - 8, 16, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 77));   // the shadow, 1 px down
            painter.drawEllipse(mark.translated(0, 1));
            painter.setBrush(Qt::white);
            painter.drawEllipse(mark);
            drawCheckMark(painter, mark.adjusted(3, 3, -3, -3), qColor(colors.empty() ? RgbaColor{} : colors.front()), 1.8);
        }
        return;
    }
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(m_selected ? QPen(QColor(DesignColors::studioAccent()), 2) : QPen(QColor(DesignColors::studioStroke()), 1));
    painter.setBrush(qColor(m_color));
    painter.drawEllipse(circle);
    if (m_selected) drawCheckMark(painter, circle.adjusted(5, 5, -5, -5), m_darkCheck ? Qt::black : Qt::white, 2);
}

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 26);
    setToolTip(UiText::string("Custom background color"));
    setAccessibleName(UiText::string("Custom background color"));
}

void ColorWell::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(DesignColors::studioStroke()), 1));
    painter.setBrush(QColor(DesignColors::studioRaised()));
    painter.drawRoundedRect(box, CornerRadius::field, CornerRadius::field);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(box.adjusted(4, 4, -4, -4), CornerRadius::xs, CornerRadius::xs);
}

// ---- the view ---------------------------------------------------------------------------------------------

SettingsInspector::SettingsInspector(const InspectorInputs& inputs, InspectorTab category, QWidget* parent)
    : InspectorSection(inputs, parent), m_category(category), m_knobAnimation(this, "smoothingKnob") {
    setObjectName(QStringLiteral("settingsInspector"));
    setFont(Typography::callout());
    auto* layout = column(this, 0);
    QWidget* body = nullptr;
    switch (category) {
    case InspectorTab::appearance: body = buildAppearance(); break;
    case InspectorTab::cursor: body = buildCursor(); break;
    case InspectorTab::camera: body = buildCamera(); break;
    case InspectorTab::audio: body = buildAudio(); break;
    default: break;
    }
    if (body) layout->addWidget(body);
    refresh();
}

SettingsInspector::~SettingsInspector() {
    if (m_colorDialog) m_colorDialog->deleteLater();
}

RenderSettings SettingsInspector::settings() const {
    return inputs().renderSettings.get ? inputs().renderSettings.get() : RenderSettings{};
}

void SettingsInspector::editSettings(const std::function<void(RenderSettings&)>& change) {
    if (!inputs().renderSettings.set) return;
    RenderSettings value = settings();
    change(value);
    writeThrough(inputs().renderSettings, value);
    refresh();
}

void SettingsInspector::changed() const {
    if (inputs().onSegmentChange) inputs().onSegmentChange();
}

BoundSlider* SettingsInspector::settingsSlider(const QString& label, double lower, double upper, double step,
                                               const QString& unit, std::optional<QString> description,
                                               double RenderSettings::*field, QWidget* parent) {
    auto* slider = new BoundSlider({label, lower, upper, step, unit, 0, {}, std::move(description)},
                                   [this, field] { return settings().*field; },
                                   [this, field](double value) {
                                       RenderSettings next = settings();
                                       next.*field = value;
                                       writeThrough(inputs().renderSettings, next);
                                   },
                                   [this] { changed(); }, parent);
    m_sliders.push_back(slider);
    return slider;
}

// ---- appearance --------------------------------------------------------------------------------------------

QWidget* SettingsInspector::buildAppearance() {
    auto* page = new QWidget(this);
    auto* layout = column(page, Spacing::xxl);
    layout->addWidget(buildCanvas(page));
    layout->addWidget(inspectorDivider(page));
    layout->addWidget(buildBackground(page));
    layout->addWidget(inspectorDivider(page));

    auto* frameBlock = new QWidget(page);
    auto* frameColumn = column(frameBlock, kBlockRowSpacing);
    frameColumn->addWidget(sectionTitle(QStringLiteral("Frame"), frameBlock));
    m_frame.padding = settingsSlider(QStringLiteral("Padding"), 0, 100, 4, QStringLiteral("px"), std::nullopt,
                                     &RenderSettings::padding, frameBlock);
    frameColumn->addWidget(m_frame.padding->control());
    m_frame.cornerRadius = settingsSlider(QStringLiteral("Corner radius"), 0, 60, 2, QStringLiteral("px"), std::nullopt,
                                          &RenderSettings::cornerRadius, frameBlock);
    frameColumn->addWidget(m_frame.cornerRadius->control());
    layout->addWidget(frameBlock);
    layout->addWidget(inspectorDivider(page));

    m_frame.shadowGroup = disclosureGroup(UiText::string("Shadow & window edges"), buildShadowAndEdges(page), page);
    layout->addWidget(m_frame.shadowGroup);

    if (inputs().presets) {
        auto* holder = new QWidget(page);
        auto* holderColumn = column(holder, 0);
        holderColumn->setContentsMargins(0, Spacing::md, 0, 0);
        m_frame.presets = new PresetPickerView(*inputs().presets, inputs().renderSettings, inputs().hasWebcam,
                                               [this] { changed(); }, holder);
        holderColumn->addWidget(m_frame.presets);
        m_frame.presetsGroup = disclosureGroup(UiText::string("Saved presets"), holder, page);
        layout->addWidget(m_frame.presetsGroup);
    }
    return page;
}

QWidget* SettingsInspector::buildCanvas(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = column(block, Spacing::md);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("Canvas"), block));
    header->addStretch(1);
    m_canvas.format = new SegmentedChoice(UiText::string("Format"), block);
    m_canvas.format->setToolTip(UiText::string(
        "Wide is 16:9. Reels sets 9:16, 1080 × 1920, 30 fps and MP4 while keeping your style."));
    m_canvas.format->addSegment(UiText::string("Wide 16:9"), static_cast<int>(CanvasAspect::landscape),
                                QStringLiteral("rectangle"));
    m_canvas.format->addSegment(UiText::string("Reels 9:16"), static_cast<int>(CanvasAspect::portrait),
                                QStringLiteral("rectangle.portrait"));
    connect(m_canvas.format, &SegmentedChoice::chosen, this, [this](int id) {
        // A write no control watches: the aspect and resolution pickers report what it changed.
        editSettings([id](RenderSettings& s) { s.setCanvasFormat(static_cast<CanvasAspect>(id)); });
    });
    header->addWidget(m_canvas.format);
    layout->addLayout(header);

    m_canvas.aspect = titledPicker(UiText::string("Aspect ratio"), layout, block);
    connect(m_canvas.aspect, &QComboBox::activated, this, [this](int index) {
        const auto items = canvasAspectItems(settings().canvasAspect);
        if (index < 0 || index >= static_cast<int>(items.size())) return;
        const CanvasAspect chosen = items[static_cast<std::size_t>(index)];
        editSettings([chosen](RenderSettings& s) { s.canvasAspect = chosen; });
    });
    m_canvas.resolution = titledPicker(UiText::string("Resolution"), layout, block);
    connect(m_canvas.resolution, &QComboBox::activated, this, [this](int index) {
        const auto items = outputResolutionItems(settings().outputResolution);
        if (index < 0 || index >= static_cast<int>(items.size())) return;
        const OutputResolution chosen = items[static_cast<std::size_t>(index)];
        editSettings([chosen](RenderSettings& s) { s.outputResolution = chosen; });
    });

    m_canvas.splitNote = secondaryNote(UiText::string("Screen framing is set in Camera for split layouts."), block);
    layout->addWidget(m_canvas.splitNote);
    m_canvas.framing = new QWidget(block);
    auto* framing = column(m_canvas.framing, Spacing::xs);
    framing->addWidget(new TokenLabel(UiText::string("Framing"), DesignColors::studioText(), Typography::callout(),
                                      m_canvas.framing));
    m_canvas.framingMode = new SegmentedChoice(UiText::string("Video framing"), m_canvas.framing);
    m_canvas.framingMode->addSegment(QStringLiteral("Fit"), static_cast<int>(CanvasContentMode::fit));
    m_canvas.framingMode->addSegment(QStringLiteral("Fill"), static_cast<int>(CanvasContentMode::fill));
    connect(m_canvas.framingMode, &SegmentedChoice::chosen, this, [this](int id) {
        editSettings([id](RenderSettings& s) { s.canvasContentMode = static_cast<CanvasContentMode>(id); });
    });
    framing->addWidget(m_canvas.framingMode, 0, Qt::AlignLeft);
    m_canvas.framingText = secondaryNote(QString(), m_canvas.framing);
    framing->addWidget(m_canvas.framingText);
    layout->addWidget(m_canvas.framing);

    m_canvas.sizeLine = new TokenLabel(QString(), DesignColors::studioSecondary(), Typography::mono(), block);
    layout->addWidget(m_canvas.sizeLine);
    m_canvas.enlargement = secondaryNote(UiText::string("This size enlarges your original recording."), block);
    layout->addWidget(m_canvas.enlargement);
    return block;
}

QWidget* SettingsInspector::buildBackground(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = column(block, Spacing::lg);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(Spacing::xs);
    m_background.toggle = new QCheckBox(QStringLiteral("Background"), block);
    m_background.toggle->setFont(Typography::text(TextSize::callout, QFont::DemiBold));
    connect(m_background.toggle, &QCheckBox::toggled, this,
            [this](bool on) { editSettings([on](RenderSettings& s) { s.backgroundEnabled = on; }); });
    toggleRow->addWidget(m_background.toggle);
    toggleRow->addStretch(1);
    m_background.name = new TokenLabel(QString(), DesignColors::studioSecondary(), Typography::text(TextSize::subheadline), block);
    m_background.name->setTextFormat(Qt::PlainText);
    toggleRow->addWidget(m_background.name);
    layout->addLayout(toggleRow);

    // Each swatch writes its style and then tells the editor screen.
    auto writeStyle = [this](BackgroundStyle style) {
        editSettings([&style](RenderSettings& s) { s.backgroundStyle = std::move(style); });
        changed();
    };
    m_background.styleSection = new QWidget(block);
    auto* style = column(m_background.styleSection, kBlockRowSpacing);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kGradientGridSpacing);
    grid->setVerticalSpacing(kGradientGridSpacing);
    const auto& gradients = GradientStyle::presets();
    for (std::size_t i = 0; i < gradients.size(); ++i) {
        auto* swatch = BackgroundSwatch::gradient(gradients[i], fromStd(gradientName(i)), m_background.styleSection);
        connect(swatch, &QAbstractButton::clicked, this,
                [writeStyle, gradient = gradients[i]] { writeStyle(BackgroundStyle::gradient(gradient)); });
        grid->addWidget(swatch, static_cast<int>(i / 5), static_cast<int>(i % 5));
        m_background.gradients.push_back(swatch);
    }
    style->addLayout(grid);
    auto* solids = new QHBoxLayout;
    solids->setSpacing(Spacing::md);
    for (const SolidSwatch& preset : solidColorPresets()) {
        auto* swatch = BackgroundSwatch::solid(preset.color, QString::fromLatin1(preset.name), preset.darkCheckMark,
                                               m_background.styleSection);
        connect(swatch, &QAbstractButton::clicked, this,
                [writeStyle, color = preset.color] { writeStyle(BackgroundStyle::solid(color)); });
        solids->addWidget(swatch);
        m_background.solids.push_back(swatch);
    }
    solids->addStretch(1);
    m_background.colorWell = new ColorWell(m_background.styleSection);
    connect(m_background.colorWell, &QAbstractButton::clicked, this, &SettingsInspector::openColorDialog);
    solids->addWidget(m_background.colorWell);
    style->addLayout(solids);
    auto* imageRow = new QHBoxLayout;
    imageRow->setSpacing(Spacing::sm);
    m_background.image = new QPushButton(m_background.styleSection);
    TokenColors::setSymbol(m_background.image, QStringLiteral("photo"), 12, DesignColors::studioText());
    m_background.image->setFont(Typography::text(TextSize::subheadline));
    connect(m_background.image, &QPushButton::clicked, this, &SettingsInspector::selectBackgroundImage);
    imageRow->addWidget(m_background.image);
    imageRow->addStretch(1);
    m_background.removeImage = new QToolButton(m_background.styleSection);
    m_background.removeImage->setAutoRaise(true);
    m_background.removeImage->setFixedSize(24, 24);
    TokenColors::setSymbol(m_background.removeImage, QStringLiteral("xmark"), 12, DesignColors::studioText());
    m_background.removeImage->setToolTip(UiText::string("Remove background image"));
    m_background.removeImage->setAccessibleName(UiText::string("Remove background image"));
    connect(m_background.removeImage, &QToolButton::clicked, this,
            [writeStyle] { writeStyle(BackgroundStyle::gradient(GradientStyle::defaultGradient())); });
    imageRow->addWidget(m_background.removeImage);
    style->addLayout(imageRow);
    layout->addWidget(m_background.styleSection);
    return block;
}

QWidget* SettingsInspector::buildShadowAndEdges(QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* layout = column(content, Spacing::xl);
    layout->setContentsMargins(0, Spacing::lg, 0, 0);
    auto* shadow = new QWidget(content);
    auto* shadowColumn = column(shadow, Spacing::lg);
    shadowColumn->addWidget(new SubSectionLabel(UiText::string("inspector.settings.section.shadow", "Shadow"), std::nullopt,
                                                SubSectionLabel::LabelStyle::standard, shadow));
    m_frame.shadowRadius = settingsSlider(UiText::string("inspector.settings.shadow.radius", "Radius"), 0, 50, 2,
                                          QStringLiteral("px"), std::nullopt, &RenderSettings::shadowRadius, shadow);
    shadowColumn->addWidget(m_frame.shadowRadius->control());
    m_frame.shadowOpacity = new BoundSlider(
        {UiText::string("inspector.settings.shadow.opacity", "Opacity"), 0, 100, 5, QStringLiteral("%"), 0, {}, std::nullopt},
        [this] { return shadowOpacityPercent(settings().shadowOpacity); },
        [this](double percent) {
            RenderSettings next = settings();
            next.shadowOpacity = shadowOpacityFromPercent(percent);
            writeThrough(inputs().renderSettings, next);
        },
        [this] { changed(); }, shadow);
    m_sliders.push_back(m_frame.shadowOpacity);
    shadowColumn->addWidget(m_frame.shadowOpacity->control());
    layout->addWidget(shadow);
    layout->addWidget(inspectorDivider(content));
    m_frame.windowInset = settingsSlider(QStringLiteral("Window inset"), 0, 30, 1, QStringLiteral("px"),
                                         QStringLiteral("Crop the window edges to remove its border."),
                                         &RenderSettings::windowInset, content);
    layout->addWidget(m_frame.windowInset->control());
    return content;
}

QColorDialog* SettingsInspector::colorDialog() const { return m_colorDialog; }

void SettingsInspector::openColorDialog() {
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        m_colorDialog->setOption(QColorDialog::ShowAlphaChannel);
        m_colorDialog->setAttribute(Qt::WA_DeleteOnClose);
        // Every colour the dialog reports is written as a solid background.
        connect(m_colorDialog, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
            if (!color.isValid()) return;
            const BackgroundStyle style = BackgroundStyle::solid(rgbaColor(color));
            if (settings().backgroundStyle == style) return;   // the dialog reports one colour several times
            editSettings([&style](RenderSettings& s) { s.backgroundStyle = style; });
            changed();
        });
    }
    {
        const QSignalBlocker blocker(m_colorDialog);
        m_colorDialog->setCurrentColor(m_background.colorWell->color());
    }
    m_colorDialog->open();
}

void SettingsInspector::selectBackgroundImage() {
    std::optional<QString> path;
    if (m_chooseImage) {
        path = m_chooseImage();
    } else {
        QStringList patterns;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        const QString chosen = QFileDialog::getOpenFileName(
            this, UiText::string("inspector.settings.background.select_image_message", "Select a background image"),
            QString(), UiText::string("Images") + QStringLiteral(" (") + patterns.join(u' ') + u')');
        if (!chosen.isEmpty()) path = chosen;
    }
    if (!path || path->isEmpty()) return;   // cancelled: nothing changes

    // Only a regular file that reads as an image becomes the background.
    const QFileInfo file(*path);
    QImageReader reader(*path);
    if (!file.isFile() || !file.isReadable() || !reader.canRead()) {
        auto* alert = new QMessageBox(QMessageBox::Warning, UiText::string("Background image"),
                                      UiText::string("This file can't be used as a background image. Choose a PNG, "
                                                    "JPEG or another image file."),
                                      QMessageBox::Ok, this);
        alert->setObjectName(QStringLiteral("backgroundImageAlert"));
        alert->setInformativeText(file.fileName());
        alert->setTextFormat(Qt::PlainText);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
        return;
    }
    const std::string url = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString();
    editSettings([&url](RenderSettings& s) { s.backgroundStyle = BackgroundStyle::image(url); });
    changed();
}

void SettingsInspector::refreshAppearance(const RenderSettings& s) {
    const Size source = inputs().sourceSize;
    const Size output = s.outputSize(source);
    const auto format = s.canvasFormat();
    m_canvas.format->setCurrent(format ? std::optional<int>(static_cast<int>(*format)) : std::nullopt);
    showItems<CanvasAspect>(m_canvas.aspect, canvasAspectItems(s.canvasAspect), s.canvasAspect,
                            [](const CanvasAspect& a) { return fromStd(canvasAspectTitle(a)); });
    showItems<OutputResolution>(m_canvas.resolution, outputResolutionItems(s.outputResolution), s.outputResolution,
                                [](const OutputResolution& r) { return fromStd(outputResolutionTitle(r)); });
    const bool split = WebcamGeometry::usesSplitLayout(s.webcam, output);
    m_canvas.splitNote->setVisible(split);
    m_canvas.framing->setVisible(!split);
    m_canvas.framingMode->setCurrent(static_cast<int>(s.canvasContentMode));
    m_canvas.framingText->setText(s.canvasContentMode == CanvasContentMode::fit
                                      ? UiText::string("Fit shows the whole video within the frame.")
                                      : UiText::string("Fill crops video edges to cover the frame."));
    const auto sizeText = outputSizeText(s, source);
    m_canvas.sizeLine->setVisible(sizeText.has_value());
    if (sizeText) m_canvas.sizeLine->setText(fromStd(*sizeText));
    m_canvas.enlargement->setVisible(enlargesRecording(s, source));

    {
        const QSignalBlocker blocker(m_background.toggle);
        m_background.toggle->setChecked(s.backgroundEnabled);
    }
    m_background.name->setVisible(s.backgroundEnabled);
    m_background.name->setText(fromStd(backgroundName(s.backgroundStyle)));
    m_background.styleSection->setVisible(s.backgroundEnabled);
    for (std::size_t i = 0; i < m_background.gradients.size(); ++i)
        m_background.gradients[i]->setSelected(isGradientSwatchSelected(s.backgroundStyle, i));
    for (std::size_t i = 0; i < m_background.solids.size(); ++i)
        m_background.solids[i]->setSelected(isSolidSwatchSelected(s.backgroundStyle, i));
    const RgbaColor* solid = s.backgroundStyle.solidColor();
    m_background.colorWell->setColor(solid ? qColor(*solid) : QColor(Qt::black));
    const bool image = s.backgroundStyle.imageFile() != nullptr;
    m_background.image->setText(image ? UiText::string("Change image…") : UiText::string("Choose image…"));
    m_background.removeImage->setVisible(image);
    if (m_frame.presets) m_frame.presets->refresh();
}

// ---- cursor ---------------------------------------------------------------------------------------------------

void SettingsInspector::editCursorTrack(const std::function<void(CursorTrackV2&)>& change) {
    if (!inputs().timeline.set) return;
    if (!writeFirstCursorTrack(inputs().timeline, change)) return;   // no cursor track: nothing, no call
    changed();
    refresh();
}

void SettingsInspector::updateSpringResponse(double response) {
    editCursorTrack([response](CursorTrackV2& track) { track.springConfig.response = response; });
}

double SettingsInspector::smoothingKnob() const { return m_cursor.smoothing ? m_cursor.smoothing->shownValue() : 0; }

void SettingsInspector::setSmoothingKnob(double value) {
    if (m_cursor.smoothing) m_cursor.smoothing->showValue(value);
}

QWidget* SettingsInspector::buildCursor() {
    if (!inputs().timeline.get().cursorTrackV2()) {
        m_note = availabilityNote(QStringLiteral("No cursor data"),
                                  QStringLiteral("Cursor controls are available for recordings captured with this app."),
                                  QStringLiteral("cursorarrow.slash"), this);
        return m_note;
    }
    if (!inputs().pointerPathRecorded) {
        m_note = availabilityNote(
            UiText::string("inspector.settings.cursor.no_path_title", "No pointer path for this take"),
            UiText::string("inspector.settings.cursor.no_path_detail",
                      "The desktop drew the pointer into the video, so its path was not recorded. The pointer shows "
                      "as it was recorded."),
            QStringLiteral("cursorarrow.slash"), this);
        return m_note;
    }
    auto* page = new QWidget(this);
    auto* layout = column(page, Spacing::xl);
    layout->addWidget(sectionTitle(QStringLiteral("All cursor movements"), page));
    m_cursor.scale = new BoundSlider(
        {UiText::string("inspector.settings.cursor.scale", "Cursor Scale"), 0.5, 5.0, 0.1, QStringLiteral("x"), 1,
         {{QStringLiteral("1.0x"), 1.0}, {QStringLiteral("1.5x"), 1.5}, {QStringLiteral("2.0x"), 2.0},
          {QStringLiteral("2.5x"), 2.5}},
         std::nullopt},
        [this] { return cursorSettingsValues(inputs().timeline.get()).scale; },
        [this](double scale) {
            if (inputs().timeline.set)
                writeFirstCursorTrack(inputs().timeline, [scale](CursorTrackV2& track) { track.scale = scale; });
        },
        [this] { changed(); }, page);
    m_sliders.push_back(m_cursor.scale);
    layout->addWidget(m_cursor.scale->control());

    m_cursor.smooth = describedToggle(
        UiText::string("inspector.settings.cursor.smooth_title", "Smooth Cursor"),
        UiText::string("inspector.settings.cursor.smooth_description", "Keep cursor movements smooth and easy to follow"), page);
    connect(m_cursor.smooth, &QCheckBox::toggled, this,
            [this](bool on) { editCursorTrack([on](CursorTrackV2& track) { track.useSmoothCursor = on; }); });
    layout->addWidget(m_cursor.smooth->parentWidget());

    auto* smoothing = new QWidget(page);
    auto* smoothingColumn = column(smoothing, Spacing::sm);
    smoothingColumn->setContentsMargins(0, Spacing::sm, 0, 0);
    m_cursor.smoothingLabel = new SubSectionLabel(UiText::string("inspector.settings.cursor.smoothing", "Smoothing"),
                                                  QString(), SubSectionLabel::LabelStyle::standard, smoothing);
    smoothingColumn->addWidget(m_cursor.smoothingLabel);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(Spacing::lg);
    sliderRow->addWidget(secondaryNote(UiText::string("inspector.settings.cursor.snappy", "Snappy"), smoothing));
    m_cursor.smoothing = new DoubleSlider(smoothing);
    m_cursor.smoothing->setBounds(0.02, 0.2, 0.01);
    m_cursor.smoothing->setAccessibleName(UiText::string("Cursor smoothing"));
    connect(m_cursor.smoothing, &DoubleSlider::doubleValueMoved, this, &SettingsInspector::updateSpringResponse);
    sliderRow->addWidget(m_cursor.smoothing, 1);
    sliderRow->addWidget(secondaryNote(UiText::string("inspector.settings.cursor.smooth_label", "Smooth"), smoothing));
    smoothingColumn->addLayout(sliderRow);
    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(Spacing::sm);
    for (const SmoothingPreset& preset : smoothingPresets()) {
        auto* button = presetButton(UiText::string(preset.key, preset.english), smoothing);
        const double response = preset.response;
        connect(button, &QPushButton::clicked, this, [this, response] {
            // The value is stored at once; only the knob travels to it (not while motion is reduced).
            const double from = m_cursor.smoothing->shownValue();
            updateSpringResponse(response);
            m_cursor.smoothing->showValue(from);
            m_knobAnimation.animateTo(response, &AnimationTokens::standard());
        });
        presetRow->addWidget(button);
        m_cursor.presets.push_back(button);
    }
    presetRow->addStretch(1);
    smoothingColumn->addLayout(presetRow);
    m_cursor.adaptive = describedToggle(
        UiText::string("inspector.settings.cursor.adaptive_speed", "Adaptive Speed"),
        UiText::string("inspector.settings.cursor.adaptive_speed_description", "Reduce lag for fast cursor movements"),
        smoothing);
    connect(m_cursor.adaptive, &QCheckBox::toggled, this, [this](bool on) {
        editCursorTrack([on](CursorTrackV2& track) { track.springConfig.adaptiveResponse = on; });
    });
    smoothingColumn->addWidget(m_cursor.adaptive->parentWidget());
    m_cursor.advanced = disclosureGroup(UiText::string("Advanced cursor settings"), smoothing, page);
    layout->addWidget(m_cursor.advanced);
    return page;
}

void SettingsInspector::refreshCursor() {
    if (!m_cursor.smooth) return;
    const CursorSettingsValues values = cursorSettingsValues(inputs().timeline.get());
    {
        const QSignalBlocker a(m_cursor.smooth), b(m_cursor.adaptive);
        m_cursor.smooth->setChecked(values.useSmoothCursor);
        m_cursor.adaptive->setChecked(values.adaptiveResponse);
    }
    m_cursor.advanced->setVisible(values.useSmoothCursor);
    const QString label = fromStd(smoothingIntensityLabel(values.response));
    m_cursor.smoothingLabel->setValue(label);
    m_cursor.smoothing->setAccessibleDescription(label);
    if (!m_knobAnimation.isRunning()) m_cursor.smoothing->showValue(values.response);
}

// ---- camera ------------------------------------------------------------------------------------------------------

QWidget* SettingsInspector::buildCamera() {
    if (!inputs().hasWebcam) {
        m_note = availabilityNote(
            QStringLiteral("No camera recording"),
            QStringLiteral("Turn on the camera when recording to add a camera window, or a 50/50 layout for vertical Reels."),
            QStringLiteral("video.slash"), this);
        return m_note;
    }
    ValueBinding<WebcamSettings> webcam{[this] { return settings().webcam; },
                                        [this](const WebcamSettings& value) {
                                            RenderSettings next = settings();
                                            next.webcam = value;
                                            writeThrough(inputs().renderSettings, next);
                                        }};
    m_camera = new CameraSettingsControls(std::move(webcam), [this] { return settings().outputSize(inputs().sourceSize); },
                                          [this] { changed(); }, this);
    return m_camera;
}

// ---- audio ---------------------------------------------------------------------------------------------------------

QWidget* SettingsInspector::buildAudio() {
    const InspectorInputs& in = inputs();
    const AudioSectionRows rows = audioSectionRows(in.hasSystemAudio, in.hasMicrophoneAudio, in.fillerRemoval != nullptr);
    if (rows.noAudioNote) {
        m_note = availabilityNote(QStringLiteral("No recorded audio"),
                                  QStringLiteral("Enable system audio or a microphone when starting your next recording."),
                                  QStringLiteral("speaker.slash"), this);
        return m_note;
    }
    auto* page = new QWidget(this);
    auto* layout = column(page, kAudioPageSpacing);
    auto volumeSlider = [this](float RenderSettings::*field, QWidget* parent) {
        auto* slider = new BoundSlider({QStringLiteral("Volume"), 0, 100, 5, QStringLiteral("%"), 0, {}, std::nullopt},
                                       [this, field] { return volumePercent(settings().*field); },
                                       [this, field](double percent) {
                                           RenderSettings next = settings();
                                           next.*field = volumeFromPercent(percent);
                                           writeThrough(inputs().renderSettings, next);
                                       },
                                       [this] { changed(); }, parent);
        m_sliders.push_back(slider);
        return slider;
    };
    auto audioToggle = [this](const QString& title, const QString& icon, bool RenderSettings::*field, QWidget* parent) {
        auto* toggle = new QCheckBox(title, parent);
        TokenColors::setSymbol(toggle, icon, 14, DesignColors::studioText());
        connect(toggle, &QCheckBox::toggled, this,
                [this, field](bool on) { editSettings([field, on](RenderSettings& s) { s.*field = on; }); });
        return toggle;
    };

    m_audio.introduction = new TokenLabel(UiText::string("Mix the audio recorded with this video."),
                                          DesignColors::studioSecondary(), Typography::callout(), page);
    m_audio.introduction->setWordWrap(true);
    layout->addWidget(m_audio.introduction);
    if (rows.systemBlock) {
        m_audio.systemBlock = new QWidget(page);
        auto* block = column(m_audio.systemBlock, Spacing::lg);
        m_audio.system = audioToggle(UiText::string("System audio"), QStringLiteral("speaker.wave.2"),
                                     &RenderSettings::includeSystemAudio, m_audio.systemBlock);
        block->addWidget(m_audio.system);
        m_audio.systemVolume = volumeSlider(&RenderSettings::systemAudioVolume, m_audio.systemBlock);
        block->addWidget(m_audio.systemVolume->control());
        layout->addWidget(m_audio.systemBlock);
    }
    if (rows.divider) {
        m_audio.divider = inspectorDivider(page);
        layout->addWidget(m_audio.divider);
    }
    if (rows.microphoneBlock) {
        m_audio.microphoneBlock = new QWidget(page);
        auto* block = column(m_audio.microphoneBlock, Spacing::lg);
        m_audio.microphone = audioToggle(UiText::string("Microphone"), QStringLiteral("mic"),
                                         &RenderSettings::includeMicrophoneAudio, m_audio.microphoneBlock);
        block->addWidget(m_audio.microphone);
        m_audio.microphoneVolume = volumeSlider(&RenderSettings::microphoneAudioVolume, m_audio.microphoneBlock);
        block->addWidget(m_audio.microphoneVolume->control());
        // The voice clean-up picker and the editor's clean-up status line; the page's refresh reports
        // a changed mode (see notifyWatched), so the controls call no onChange of their own.
        m_audio.voiceCleanUp = new VoiceProcessingControls(
            {[this] { return settings().microphoneProcessing; },
             [this](const MicrophoneProcessing& chosen) {
                 editSettings([chosen](RenderSettings& s) { s.microphoneProcessing = chosen; });
             }},
            in.voiceProcessing, {}, m_audio.microphoneBlock);
        block->addWidget(m_audio.voiceCleanUp);
        if (in.fillerRemoval) {
            m_audio.fillerRemoval = new FillerRemovalControls(*in.fillerRemoval, hasCuts(), m_audio.microphoneBlock);
            block->addWidget(m_audio.fillerRemoval);
        }
        if (in.newVoice) {
            m_audio.newVoice = new NewVoiceControls(*in.newVoice, in.voiceOver, m_audio.microphoneBlock);
            block->addWidget(m_audio.newVoice);
        }
        layout->addWidget(m_audio.microphoneBlock);
    }
    if (rows.fillerHint) {
        m_audio.fillerHint = secondaryNote(QStringLiteral("Record with a microphone to find filler sounds."), page);
        layout->addWidget(m_audio.fillerHint);
    }
    return page;
}

void SettingsInspector::refreshAudio(const RenderSettings& s) {
    if (m_audio.system) {
        const QSignalBlocker blocker(m_audio.system);
        m_audio.system->setChecked(s.includeSystemAudio);
        m_audio.systemVolume->control()->setVisible(s.includeSystemAudio);
    }
    if (m_audio.microphone) {
        const QSignalBlocker blocker(m_audio.microphone);
        m_audio.microphone->setChecked(s.includeMicrophoneAudio);
        m_audio.microphoneVolume->control()->setVisible(s.includeMicrophoneAudio);
        const bool newVoice = inputs().voiceOver && inputs().voiceOver->isActive;
        m_audio.voiceCleanUp->setVisible(s.includeMicrophoneAudio && !newVoice);
        m_audio.voiceCleanUp->refresh();
    }
    if (m_audio.fillerRemoval) m_audio.fillerRemoval->setHasCuts(hasCuts());
    if (m_audio.newVoice) m_audio.newVoice->setVoiceOver(inputs().voiceOver);
}

bool SettingsInspector::hasCuts() const {
    return inputs().timeline.get && timelineHasCuts(inputs().timeline.get());
}

// ---- refreshing ---------------------------------------------------------------------------------------------------

void SettingsInspector::refresh() {
    const RenderSettings now = settings();
    for (BoundSlider* slider : m_sliders) slider->refresh();
    switch (m_category) {
    case InspectorTab::appearance: refreshAppearance(now); break;
    case InspectorTab::cursor: refreshCursor(); break;
    case InspectorTab::camera:
        if (m_camera) m_camera->refresh();
        break;
    case InspectorTab::audio: refreshAudio(now); break;
    default: break;
    }
    notifyWatched(now);
}

void SettingsInspector::notifyWatched(const RenderSettings& now) {
    if (!m_watched) {
        m_watched = now;
        return;
    }
    const RenderSettings before = *std::exchange(m_watched, now);
    std::vector<bool> changes;
    if (m_category == InspectorTab::appearance) {
        changes = {before.canvasAspect != now.canvasAspect, !(before.outputResolution == now.outputResolution),
                   m_canvas.framing->isVisibleTo(this) && before.canvasContentMode != now.canvasContentMode,
                   before.backgroundEnabled != now.backgroundEnabled};
    } else if (m_category == InspectorTab::audio) {
        changes = {m_audio.system && before.includeSystemAudio != now.includeSystemAudio,
                   m_audio.microphone && before.includeMicrophoneAudio != now.includeMicrophoneAudio,
                   m_audio.voiceCleanUp && before.microphoneProcessing != now.microphoneProcessing};
    }
    for (bool changed : changes)
        if (changed) this->changed();
}

QWidget* makeSettingsInspector(InspectorTab tab, const InspectorInputs& inputs) {
    switch (tab) {
    case InspectorTab::appearance:
    case InspectorTab::cursor:
    case InspectorTab::camera:
    case InspectorTab::audio: return new SettingsInspector(inputs, tab);
    default: return nullptr;
    }
}

}  // namespace vorlane
