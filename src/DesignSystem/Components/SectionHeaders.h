#pragma once

#include "DesignSystem/DesignColors.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace vorlane {

class TokenLabel;

// The heading row of a panel section: an optional symbol in the accent colour (or the given one)
// and the title in the heading font, pushed to the leading edge.
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    SectionHeader(const QString& title, const QString& icon = {}, const AdaptiveColor* iconColor = nullptr,
                  QWidget* parent = nullptr);

    QLabel* iconLabel() const { return m_icon; }   // null without an icon
    TokenLabel* titleLabel() const { return m_title; }

private:
    void paintIcon();

    QString m_iconName;
    const AdaptiveColor* m_iconColor;
    QLabel* m_icon = nullptr;
    TokenLabel* m_title = nullptr;
};

// The label row of one setting: its name on the left and, when given, its value at the trailing
// edge, both in the secondary text colour. The two styles differ only in their fonts.
class SubSectionLabel : public QWidget {
    Q_OBJECT

public:
    enum class LabelStyle { standard, compact };

    SubSectionLabel(const QString& label, std::optional<QString> value = std::nullopt,
                    LabelStyle style = LabelStyle::standard, QWidget* parent = nullptr);

    void setValue(const std::optional<QString>& value);
    TokenLabel* nameLabel() const { return m_label; }
    TokenLabel* valueLabel() const { return m_value; }   // hidden without a value

private:
    TokenLabel* m_label;
    TokenLabel* m_value;
};

}  // namespace vorlane
