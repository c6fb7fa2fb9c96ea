#include "Views/Settings/GeneratorPanelView.h"

#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Settings/GeneratorPanelModel.h"
#include "Views/Settings/SegmentedPicker.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vorlane {

namespace {

constexpr int kIconSize = 14;

}  // namespace

GeneratorPanelView::GeneratorPanelView(std::unique_ptr<GeneratorPanelModel> model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("GeneratorPanel"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    column->setSpacing(Spacing::xl);

    column->addWidget(new SectionHeader(UiText::string("generator.header", "Smart Generation"), QStringLiteral("wand.and.stars"), nullptr, this));

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(Spacing::sm);
    modeRow->addWidget(new TokenLabel(UiText::string("generator.mode", "Mode"), DesignColors::studioText(), Typography::subheading(), this));
    m_modePicker = new SegmentedPicker({UiText::string("generator.mode.continuous", "Continuous"),
                                        UiText::string("generator.mode.segment_based", "Segment Based")},
                                       this);
    m_modePicker->setObjectName(QStringLiteral("GeneratorModePicker"));
    connect(m_modePicker, &SegmentedPicker::chosen, this,
            [this](int index) { m_model->setMode(allGenerationModes[static_cast<size_t>(index)]); });
    modeRow->addWidget(m_modePicker, 1);
    column->addLayout(modeRow);

    auto* options = new QVBoxLayout;
    options->setSpacing(Spacing::lg);
    for (const GeneratorPanelModel::Option& option : m_model->options()) {
        auto* rowHolder = new QWidget(this);
        auto* row = new QVBoxLayout(rowHolder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::xxxs);
        auto* box = new QCheckBox(QString::fromStdString(option.name), rowHolder);
        box->setFont(Typography::subheading());
        TokenColors::setSymbol(box, QString::fromLatin1(option.icon), 32, DesignColors::studioText());
        box->setAccessibleDescription(QString::fromStdString(option.description));
        const TrackType type = option.type;
        connect(box, &QCheckBox::toggled, this, [this, type](bool on) { m_model->setSelected(type, on); });
        row->addWidget(box);
        auto* description = new TokenLabel(QString::fromStdString(option.description), DesignColors::studioSecondary(),
                                           Typography::caption(), rowHolder);
        description->setContentsMargins(Spacing::xxxl, 0, 0, 0);
        row->addWidget(description);
        options->addWidget(rowHolder);
        m_options.push_back(box);
    }
    column->addLayout(options);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    m_result = new TokenLabel(QString(), DesignColors::success(), Typography::caption(), this);
    m_result->setObjectName(QStringLiteral("GenerationResult"));
    m_result->setWordWrap(true);
    m_result->setContentsMargins(0, Spacing::xxs, 0, Spacing::xxs);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_result);

    auto* generate = new StudioButton(QString(), true, false, this);
    generate->setObjectName(QStringLiteral("GenerateButton"));
    generate->setIconSize(QSize(kIconSize, kIconSize));
    generate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(generate, &QAbstractButton::clicked, this, [this] { m_model->generate(); });
    m_generate = generate;
    column->addWidget(generate);

    auto* helper = new TokenLabel(UiText::string("generator.helper.preserve_types",
                                       "Selected types replace existing keyframes. Unselected types are preserved."),
                                  DesignColors::studioSecondary(), Typography::footnote(), this);
    helper->setWordWrap(true);
    column->addWidget(helper);

    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % 12;
        paintGenerateIcon();
    });
    connect(m_model.get(), &GeneratorPanelModel::changed, this, &GeneratorPanelView::refresh);
    refresh();
}

GeneratorPanelView::~GeneratorPanelView() = default;

void GeneratorPanelView::showEvent(QShowEvent* event) {
    m_model->reset();   // each presentation starts fresh, unless a run is still going
    QWidget::showEvent(event);
}

void GeneratorPanelView::refresh() {
    const GeneratorPanelModel& model = *m_model;
    m_modePicker->setCurrentIndex(static_cast<int>(model.mode()));
    for (size_t index = 0; index < m_options.size(); ++index) {
        QCheckBox* box = m_options[index];
        const QSignalBlocker quiet(box);
        box->setChecked(model.isSelected(model.options()[index].type));
        box->setEnabled(!model.isGenerating());
    }
    m_generate->setText(QString::fromStdString(model.buttonLabel()));
    m_generate->setEnabled(model.canGenerate());
    if (model.isGenerating() != m_spinner.isActive()) {
        if (model.isGenerating()) {
            m_spinner.start();
        } else {
            m_spinner.stop();
        }
    }
    paintGenerateIcon();
    m_result->setVisible(model.result().has_value());
    m_result->setText(QString::fromStdString(model.result().value_or(std::string())));
    m_result->setAccessibleName(m_result->text());
    m_result->setColorToken(model.resultIsFailure() ? DesignColors::destructive() : DesignColors::success());
}

void GeneratorPanelView::paintGenerateIcon() {
    if (!m_model->isGenerating()) {
        m_generate->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("sparkles"), 2 * kIconSize, Qt::white)));
        return;
    }
    // An indeterminate activity indicator: twelve spokes, the brightest one turning.
    QPixmap picture(2 * kIconSize, 2 * kIconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kIconSize, kIconSize);
    for (int spoke = 0; spoke < 12; ++spoke) {
        QColor color(Qt::white);
        color.setAlphaF(0.25 + 0.75 * (((spoke - m_spinnerStep + 12) % 12) / 11.0));
        painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -0.45 * kIconSize), QPointF(0, -0.85 * kIconSize));
        painter.rotate(30);
    }
    painter.end();
    m_generate->setIcon(QIcon(picture));
}

}  // namespace vorlane
