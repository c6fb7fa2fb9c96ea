#include "Views/Export/ExportSettingsForm.h"

#include "DesignSystem/Components/SliderTrackClicks.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Export/ExportSheetViewModel.h"
#include "ViewModels/Inspector/SettingsRules.h"
#include "Views/Inspector/PresetPickerView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

QString qs(const std::string& value) { return QString::fromStdString(value); }

// In a token's colour, following the appearance.
void tint(QWidget* widget, const AdaptiveColor& color) {
    TokenColors::setColor(widget, QPalette::WindowText, color);
    TokenColors::setColor(widget, QPalette::Text, color);
}

QLabel* caption(QWidget* parent, const AdaptiveColor& color, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(Typography::caption());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    tint(label, color);
    return label;
}

// "Estimated size:" in the secondary colour, then the figure in medium weight.
QLabel* estimateRow(QWidget* section, const char* name) {
    auto* row = new QWidget(section);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* title = caption(row, DesignColors::studioSecondary(), "EstimatedSizeTitle");
    title->setWordWrap(false);
    title->setText(UiText::string("export.settings.estimated_size", "Estimated size:"));
    auto* value = new QLabel(row);
    value->setObjectName(QString::fromLatin1(name));
    value->setFont(Typography::captionMedium());
    line->addWidget(title);
    line->addWidget(value);
    line->addStretch(1);
    section->layout()->addWidget(row);
    return value;
}

template <class Value> int indexOf(const std::vector<Value>& values, const Value& value) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int>(i);
    return -1;
}

const std::vector<OutputResolution>& resolutionPresets() {
    static const std::vector<OutputResolution> presets = [] {
        std::vector<OutputResolution> list;
        for (OutputResolution::Kind kind : kOutputResolutionPresets) list.push_back(OutputResolution{kind});
        return list;
    }();
    return presets;
}

template <class Array> std::vector<typename Array::value_type> listOf(const Array& values) {
    return {values.begin(), values.end()};
}

// Replaces the rows of `picker` when their labels changed, keeping the signals quiet.
void setRows(QComboBox* picker, const QStringList& rows, int current) {
    const QSignalBlocker quiet(picker);
    bool same = picker->count() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i) same = picker->itemText(i) == rows[i];
    if (!same) {
        picker->clear();
        picker->addItems(rows);
    }
    picker->setCurrentIndex(current);
}

}  // namespace

ExportSettingsForm::ExportSettingsForm(ExportSheetViewModel& model, PresetManager* presets, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("ExportSettingsForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::lg);
    column->setSpacing(Spacing::lg);

    // Canvas: the shape, the size line and the enlargement note.
    QWidget* canvas = section(UiText::string("Canvas", "Canvas"), this);
    m_shape = picker(UiText::string("Shape", "Shape"), "ShapePicker", canvas);
    connect(m_shape, &QComboBox::activated, this, [this](int index) {
        const std::vector<CanvasAspect> shapes = m_model.shapeChoices();
        if (index < 0 || index >= static_cast<int>(shapes.size())) return;
        const CanvasAspect shape = shapes[static_cast<std::size_t>(index)];
        m_model.updateSettings([shape](RenderSettings& settings) { settings.canvasAspect = shape; });
    });
    m_sizeLine = caption(canvas, DesignColors::studioSecondary(), "SizeLine");
    m_sizeLine->setFont(Typography::monoSmall());
    canvas->layout()->addWidget(m_sizeLine);
    m_enlargement = caption(canvas, DesignColors::studioSecondary(), "EnlargementNote");
    m_enlargement->setText(UiText::string("This size enlarges your original recording.", "This size enlarges your original recording."));
    canvas->layout()->addWidget(m_enlargement);

    // Preset: the shared presets picker on the sheet's own settings.
    if (presets) {
        QWidget* preset = section(UiText::string("export.settings.preset", "Preset"), this);
        ValueBinding<RenderSettings> binding{[this] { return m_model.renderSettings(); },
                                             [this](const RenderSettings& value) { m_model.replaceSettings(value); }};
        m_presets = new PresetPickerView(*presets, std::move(binding), m_model.hasWebcam(), {}, preset);
        preset->layout()->addWidget(m_presets);
    }

    // Format: one segment per format.
    QWidget* format = section(UiText::string("export.settings.format", "Format"), this);
    auto* segments = new QWidget(format);
    segments->setObjectName(QStringLiteral("FormatPicker"));
    segments->setAccessibleName(UiText::string("export.settings.format", "Format"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    for (std::size_t i = 0; i < kAllExportFormats.size(); ++i) {
        const ExportFormat value = kAllExportFormats[i];
        auto* segment = new QToolButton(segments);
        segment->setObjectName(value == ExportFormat::gif ? QStringLiteral("FormatGIF") : QStringLiteral("FormatVideo"));
        segment->setText(qs(displayName(value)));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(segment, static_cast<int>(i));
        segmentRow->addWidget(segment);
        m_formats[i] = segment;
        connect(segment, &QToolButton::clicked, this, [this, value] {
            m_model.updateSettings([value](RenderSettings& settings) { settings.exportFormat = value; });
        });
    }
    format->layout()->addWidget(segments);

    // The video's five sections.
    m_video = new QWidget(this);
    m_video->setObjectName(QStringLiteral("VideoSections"));
    auto* videoColumn = new QVBoxLayout(m_video);
    videoColumn->setContentsMargins(0, 0, 0, 0);
    videoColumn->setSpacing(Spacing::lg);

    QWidget* resolution = section(UiText::string("export.settings.resolution", "Resolution"), m_video);
    m_outputSize = picker(UiText::string("export.settings.output_size", "Output Size"), "OutputSizePicker", resolution);
    connect(m_outputSize, &QComboBox::activated, this, [this](int index) {
        const auto& presetsList = resolutionPresets();
        m_model.selectResolution(index >= 0 && index < static_cast<int>(presetsList.size())
                                     ? std::optional(presetsList[static_cast<std::size_t>(index)])
                                     : std::nullopt);
    });
    m_customSize = new QWidget(resolution);
    auto* sizeRow = new QHBoxLayout(m_customSize);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(Spacing::sm);
    m_width = numberField(UiText::string("export.settings.width", "Width"), "CustomWidthField", m_customSize);
    auto* times = new QLabel(UiText::string("×", "×"), m_customSize);
    tint(times, DesignColors::studioSecondary());
    m_height = numberField(UiText::string("export.settings.height", "Height"), "CustomHeightField", m_customSize);
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(times);
    sizeRow->addWidget(m_height);
    sizeRow->addStretch(1);
    connect(m_width, &QLineEdit::textEdited, this, [this](const QString& typed) {
        bool whole = false;
        const int value = locale().toInt(typed.trimmed(), &whole);
        if (whole) m_model.setCustomWidth(value);   // other text leaves the value
    });
    connect(m_height, &QLineEdit::textEdited, this, [this](const QString& typed) {
        bool whole = false;
        const int value = locale().toInt(typed.trimmed(), &whole);
        if (whole) m_model.setCustomHeight(value);
    });
    resolution->layout()->addWidget(m_customSize);
    m_resolutionError = caption(resolution, DesignColors::destructive(), "ResolutionError");
    resolution->layout()->addWidget(m_resolutionError);

    QWidget* frameRate = section(UiText::string("export.settings.frame_rate.section", "Frame Rate"), m_video);
    m_frameRate = picker(UiText::string("export.settings.frame_rate", "Frame Rate"), "FrameRatePicker", frameRate);
    connect(m_frameRate, &QComboBox::activated, this, [this](int index) {
        const auto& rates = ExportSheetViewModel::frameRateChoices();
        m_model.selectFrameRate(index >= 0 && index < static_cast<int>(rates.size())
                                    ? std::optional(rates[static_cast<std::size_t>(index)])
                                    : std::nullopt);
    });
    m_customRate = new QWidget(frameRate);
    auto* rateRow = new QHBoxLayout(m_customRate);
    rateRow->setContentsMargins(0, 0, 0, 0);
    rateRow->setSpacing(Spacing::sm);
    m_fps = numberField(UiText::string("export.settings.fps", "fps"), "CustomFPSField", m_customRate);
    auto* fpsUnit = new QLabel(UiText::string("export.settings.fps", "fps"), m_customRate);
    tint(fpsUnit, DesignColors::studioSecondary());
    rateRow->addWidget(m_fps);
    rateRow->addWidget(fpsUnit);
    rateRow->addStretch(1);
    connect(m_fps, &QLineEdit::textEdited, this, [this](const QString& typed) {
        bool whole = false;
        const int value = locale().toInt(typed.trimmed(), &whole);
        if (whole) m_model.setCustomFPS(value);
    });
    frameRate->layout()->addWidget(m_customRate);
    m_frameRateError = caption(frameRate, DesignColors::destructive(), "FrameRateError");
    frameRate->layout()->addWidget(m_frameRateError);

    QWidget* codec = section(UiText::string("export.settings.codec", "Codec"), m_video);
    m_codec = picker(UiText::string("export.settings.video_codec", "Video Codec"), "CodecPicker", codec);
    for (VideoCodec value : kAllVideoCodecs) m_codec->addItem(qs(displayName(value)));
    connect(m_codec, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(kAllVideoCodecs.size())) return;
        const VideoCodec value = kAllVideoCodecs[static_cast<std::size_t>(index)];
        m_model.updateSettings([value](RenderSettings& settings) { settings.codec = value; });
    });
    m_codecName = caption(codec, DesignColors::studioSecondary(), "CodecName");
    codec->layout()->addWidget(m_codecName);

    QWidget* quality = section(UiText::string("export.settings.quality", "Quality"), m_video);
    m_quality = picker(UiText::string("export.settings.quality", "Quality"), "QualityPicker", quality);
    for (ExportQuality value : kAllExportQualities) m_quality->addItem(qs(displayName(value)));
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(kAllExportQualities.size())) return;
        const ExportQuality value = kAllExportQualities[static_cast<std::size_t>(index)];
        m_model.updateSettings([value](RenderSettings& settings) { settings.quality = value; });
    });
    m_videoEstimate = estimateRow(quality, "VideoEstimate");

    QWidget* colorSpace = section(UiText::string("export.settings.color_space", "Color Space"), m_video);
    m_colorSpace = picker(UiText::string("export.settings.color_space.label", "Color Space"), "ColorSpacePicker", colorSpace);
    for (OutputColorSpace value : kAllOutputColorSpaces) m_colorSpace->addItem(qs(displayName(value)));
    connect(m_colorSpace, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(kAllOutputColorSpaces.size())) return;
        const OutputColorSpace value = kAllOutputColorSpaces[static_cast<std::size_t>(index)];
        m_model.updateSettings([value](RenderSettings& settings) { settings.outputColorSpace = value; });
    });
    m_wideGamut = caption(colorSpace, DesignColors::studioSecondary(), "WideGamutHint");
    m_wideGamut->setText(UiText::string("export.settings.wide_gamut_hint", "Wide gamut preserves colors outside sRGB range"));
    colorSpace->layout()->addWidget(m_wideGamut);
    column->addWidget(m_video);

    // The GIF's section and its warning.
    m_gif = new QWidget(this);
    m_gif->setObjectName(QStringLiteral("GifSections"));
    auto* gifColumn = new QVBoxLayout(m_gif);
    gifColumn->setContentsMargins(0, 0, 0, 0);
    gifColumn->setSpacing(Spacing::lg);
    QWidget* gif = section(UiText::string("export.settings.gif", "GIF Settings"), m_gif);
    auto* rateLine = new QWidget(gif);
    auto* rateLayout = new QHBoxLayout(rateLine);
    rateLayout->setContentsMargins(0, 0, 0, 0);
    rateLayout->addWidget(new QLabel(UiText::string("export.settings.frame_rate.section", "Frame Rate"), rateLine));
    rateLayout->addStretch(1);
    m_gifRateValue = new QLabel(rateLine);
    m_gifRateValue->setObjectName(QStringLiteral("GifFrameRateValue"));
    tint(m_gifRateValue, DesignColors::studioSecondary());
    rateLayout->addWidget(m_gifRateValue);
    gif->layout()->addWidget(rateLine);
    m_gifRate = new QSlider(Qt::Horizontal, gif);
    letTrackClicksJump(*m_gifRate);
    m_gifRate->setObjectName(QStringLiteral("GifFrameRateSlider"));
    m_gifRate->setAccessibleName(UiText::string("export.settings.frame_rate.section", "Frame Rate"));
    m_gifRate->setRange(5, 30);
    m_gifRate->setSingleStep(1);
    m_gifRate->setPageStep(1);
    connect(m_gifRate, &QSlider::valueChanged, this, [this](int value) { m_model.setGifFrameRate(value); });
    gif->layout()->addWidget(m_gifRate);
    m_gifWidth = picker(UiText::string("export.settings.max_width", "Max Width"), "MaxWidthPicker", gif);
    for (int width : ExportSheetViewModel::gifMaxWidthChoices())
        m_gifWidth->addItem(UiText::format("common.unit.pixels", "%@px", std::to_string(width)));
    connect(m_gifWidth, &QComboBox::activated, this, [this](int index) {
        const auto& widths = ExportSheetViewModel::gifMaxWidthChoices();
        if (index < 0 || index >= static_cast<int>(widths.size())) return;
        const int width = widths[static_cast<std::size_t>(index)];
        m_model.updateSettings([width](RenderSettings& settings) { settings.gifSettings.maxWidth = width; });
    });
    m_gifLoop = picker(UiText::string("export.settings.loop", "Loop"), "LoopPicker", gif);
    m_gifLoop->addItems({UiText::string("export.settings.loop.infinite", "Infinite"), UiText::string("export.settings.loop.once", "Once"),
                         UiText::string("export.settings.loop.twice", "Twice"),
                         UiText::string("export.settings.loop.three_times", "3 times")});
    connect(m_gifLoop, &QComboBox::activated, this, [this](int index) {
        const auto& loops = ExportSheetViewModel::gifLoopChoices();
        if (index < 0 || index >= static_cast<int>(loops.size())) return;
        const int loop = loops[static_cast<std::size_t>(index)];
        m_model.updateSettings([loop](RenderSettings& settings) { settings.gifSettings.loopCount = loop; });
    });
    m_gifEstimate = estimateRow(gif, "GifEstimate");
    m_gifWarningRow = new QWidget(m_gif);
    m_gifWarningRow->setObjectName(QStringLiteral("GifWarning"));
    auto* warningLine = new QHBoxLayout(m_gifWarningRow);
    warningLine->setContentsMargins(0, 0, 0, 0);
    auto* warningIcon = new QLabel(m_gifWarningRow);
    TokenColors::setSymbol(warningIcon, QStringLiteral("exclamationmark.triangle.fill"), 14, DesignColors::warning());
    warningLine->addWidget(warningIcon, 0, Qt::AlignTop);
    m_gifWarning = caption(m_gifWarningRow, DesignColors::warning(), "GifWarningText");
    warningLine->addWidget(m_gifWarning, 1);
    gifColumn->addWidget(m_gifWarningRow);
    column->addWidget(m_gif);

    connect(&m_model, &ExportSheetViewModel::settingsChanged, this, &ExportSettingsForm::refresh);
    refresh();
}

QWidget* ExportSettingsForm::section(const QString& title, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("Section ") + title);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(Spacing::xs);
    auto* header = new QLabel(title, box);
    header->setFont(Typography::subheading());
    tint(header, DesignColors::studioSecondary());
    rows->addWidget(header);
    parent->layout()->addWidget(box);
    return box;
}

QComboBox* ExportSettingsForm::picker(const QString& label, const char* name, QWidget* section) {
    auto* row = new QWidget(section);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, row);
    auto* box = new QComboBox(row);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    // The sheet has a fixed width: long rows ("Full HD (1920x1080) · 1920 × 1080") are elided.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(14);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    title->setBuddy(box);
    line->addWidget(title);
    line->addWidget(box, 1);
    section->layout()->addWidget(row);
    return box;
}

QLineEdit* ExportSettingsForm::numberField(const QString& label, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    field->setPlaceholderText(label);
    field->setFixedWidth(80);
    return field;
}

void ExportSettingsForm::showNumber(QLineEdit* field, int value) {
    // The field being typed in keeps its text (it may hold an odd size or not yet a number).
    if (field->hasFocus()) return;
    QLocale numbers = locale();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString shown = numbers.toString(value);
    if (field->text() != shown) field->setText(shown);
}

void ExportSettingsForm::refresh() {
    const RenderSettings& settings = m_model.renderSettings();
    const bool gif = settings.exportFormat == ExportFormat::gif;

    QStringList shapes;
    const std::vector<CanvasAspect> shapeList = m_model.shapeChoices();
    for (CanvasAspect shape : shapeList) shapes << qs(canvasAspectTitle(shape));
    setRows(m_shape, shapes, indexOf(shapeList, settings.canvasAspect));
    const Size size = m_model.displayedOutputSize();
    m_sizeLine->setText(UiText::format("%lld × %lld pixels", "%lld × %lld pixels", static_cast<int64_t>(size.width),
                                       static_cast<int64_t>(size.height)));
    m_enlargement->setVisible(m_model.enlargesRecording());
    if (m_presets) m_presets->refresh();

    for (std::size_t i = 0; i < kAllExportFormats.size(); ++i) {
        const QSignalBlocker quiet(m_formats[i]);
        m_formats[i]->setChecked(kAllExportFormats[i] == settings.exportFormat);
    }

    m_video->setVisible(!gif);
    QStringList sizes;
    for (const OutputResolution& preset : resolutionPresets()) sizes << qs(m_model.resolutionTitle(preset));
    sizes << UiText::string("export.settings.custom", "Custom");
    const auto sizeChoice = m_model.resolutionSelection();
    setRows(m_outputSize, sizes, sizeChoice ? indexOf(resolutionPresets(), *sizeChoice) : static_cast<int>(sizes.size()) - 1);
    m_customSize->setVisible(m_model.isCustomResolution());
    showNumber(m_width, m_model.customWidth());
    showNumber(m_height, m_model.customHeight());
    m_resolutionError->setVisible(m_model.isCustomResolution() && m_model.resolutionValidationError());
    m_resolutionError->setText(qs(m_model.resolutionValidationError().value_or("")));

    QStringList rates;
    for (const OutputFrameRate& rate : ExportSheetViewModel::frameRateChoices()) rates << qs(displayName(rate));
    rates << UiText::string("export.settings.custom", "Custom");
    const auto rateChoice = m_model.frameRateSelection();
    setRows(m_frameRate, rates,
            rateChoice ? indexOf(ExportSheetViewModel::frameRateChoices(), *rateChoice) : static_cast<int>(rates.size()) - 1);
    m_customRate->setVisible(m_model.isCustomFrameRate());
    showNumber(m_fps, m_model.customFPS());
    m_frameRateError->setVisible(m_model.isCustomFrameRate() && m_model.frameRateValidationError());
    m_frameRateError->setText(qs(m_model.frameRateValidationError().value_or("")));

    {
        const QSignalBlocker quiet(m_codec);
        m_codec->setCurrentIndex(indexOf(listOf(kAllVideoCodecs), settings.codec));
    }
    m_codecName->setText(qs(displayName(settings.codec)));
    {
        const QSignalBlocker quiet(m_quality);
        m_quality->setCurrentIndex(indexOf(listOf(kAllExportQualities), settings.quality));
    }
    m_videoEstimate->setText(qs(ExportSheetViewModel::formattedFileSize(m_model.estimatedVideoFileSize())));
    {
        const QSignalBlocker quiet(m_colorSpace);
        m_colorSpace->setCurrentIndex(indexOf(listOf(kAllOutputColorSpaces), settings.outputColorSpace));
    }
    m_wideGamut->setVisible(m_model.showsWideGamutHint());

    m_gif->setVisible(gif);
    m_gifRateValue->setText(QStringLiteral("%1 %2").arg(settings.gifSettings.frameRate).arg(UiText::string("export.settings.fps", "fps")));
    {
        const QSignalBlocker quiet(m_gifRate);
        m_gifRate->setValue(settings.gifSettings.frameRate);
    }
    {
        const QSignalBlocker quiet(m_gifWidth);
        m_gifWidth->setCurrentIndex(indexOf(ExportSheetViewModel::gifMaxWidthChoices(), settings.gifSettings.maxWidth));
    }
    {
        const QSignalBlocker quiet(m_gifLoop);
        m_gifLoop->setCurrentIndex(indexOf(ExportSheetViewModel::gifLoopChoices(), settings.gifSettings.loopCount));
    }
    m_gifEstimate->setText(qs(ExportSheetViewModel::formattedFileSize(m_model.gifEstimatedFileSize())));
    const auto warning = m_model.gifFileSizeWarning();
    m_gifWarningRow->setVisible(gif && warning.has_value());
    m_gifWarning->setText(qs(warning.value_or("")));
}

}  // namespace vorlane
