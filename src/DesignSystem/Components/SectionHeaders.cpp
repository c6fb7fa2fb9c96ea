#include "DesignSystem/Components/SectionHeaders.h"

#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vorlane {

namespace {
constexpr int kIconSize = 14;
}

SectionHeader::SectionHeader(const QString& title, const QString& icon, const AdaptiveColor* iconColor,
                             QWidget* parent)
    : QWidget(parent), m_iconName(icon), m_iconColor(iconColor ? iconColor : &DesignColors::accent()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!icon.isEmpty()) {
        m_icon = new QLabel(this);
        m_icon->setFixedSize(kIconSize, kIconSize);
        layout->addWidget(m_icon);
        paintIcon();
        connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { paintIcon(); });
    }
    m_title = new TokenLabel(title, DesignColors::studioText(), Typography::heading(), this);
    layout->addWidget(m_title);
    layout->addStretch(1);
}

void SectionHeader::paintIcon() {
    if (m_icon) m_icon->setPixmap(SymbolImage::pixmap(m_iconName, kIconSize, m_iconColor->current()));
}

SubSectionLabel::SubSectionLabel(const QString& label, std::optional<QString> value, LabelStyle style,
                                 QWidget* parent)
    : QWidget(parent) {
    const bool compact = style == LabelStyle::compact;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new TokenLabel(label, DesignColors::studioSecondary(),
                             compact ? Typography::monoSmall() : Typography::timelineLabel(), this);
    m_value = new TokenLabel(QString(), DesignColors::studioSecondary(),
                             compact ? Typography::monoSmall() : Typography::mono(), this);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_label);
    layout->addStretch(1);
    layout->addWidget(m_value);
    setValue(value);
}

void SubSectionLabel::setValue(const std::optional<QString>& value) {
    m_value->setText(value.value_or(QString()));
    m_value->setVisible(value.has_value());
}

}  // namespace vorlane
