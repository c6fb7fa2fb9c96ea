#pragma once

#include <QLabel>

namespace vorlane {

class AdaptiveColor;

// A label whose text colour is a colour token, following the appearance by itself.
class TokenLabel : public QLabel {
    Q_OBJECT

public:
    TokenLabel(const QString& text, const AdaptiveColor& color, const QFont& font, QWidget* parent = nullptr);

    void setColorToken(const AdaptiveColor& color);
    const AdaptiveColor& colorToken() const { return *m_color; }

private:
    void applyColor();

    const AdaptiveColor* m_color;
};

}  // namespace vorlane
