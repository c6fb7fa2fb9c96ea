#include "DesignSystem/TokenColors.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QWidget>

#include <map>

namespace vorlane {

namespace {

// The bindings of one widget: a child of it, so they go with it.
class TokenBindings : public QObject {
public:
    explicit TokenBindings(QWidget* widget) : QObject(widget) {
        setObjectName(QStringLiteral("vorlaneTokenBindings"));
        connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] {
            for (const auto& [key, apply] : m_bindings) apply();
        });
    }

    static TokenBindings& of(QWidget* widget) {
        for (QObject* child : widget->children())
            if (auto* bindings = dynamic_cast<TokenBindings*>(child)) return *bindings;
        return *new TokenBindings(widget);
    }

    void bind(const std::string& key, std::function<void()> apply) {
        apply();
        m_bindings[key] = std::move(apply);
    }

private:
    std::map<std::string, std::function<void()>> m_bindings;
};

QColor withOpacity(const AdaptiveColor& token, double opacity) {
    QColor color = token.current();
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

}  // namespace

namespace TokenColors {

void setColor(QWidget* widget, QPalette::ColorRole role, const AdaptiveColor& token, double opacity) {
    const AdaptiveColor* shared = &token;   // tokens are made once and live as long as the program
    TokenBindings::of(widget).bind("palette." + std::to_string(static_cast<int>(role)), [widget, role, shared, opacity] {
        QPalette palette = widget->palette();
        palette.setColor(role, withOpacity(*shared, opacity));
        widget->setPalette(palette);
    });
}

void setStyleSheet(QWidget* widget, std::function<QString()> make) {
    TokenBindings::of(widget).bind("styleSheet", [widget, make = std::move(make)] { widget->setStyleSheet(make()); });
}

void setSymbol(QLabel* label, const QString& name, int pixelSize, const AdaptiveColor& token, double opacity) {
    const AdaptiveColor* shared = &token;
    TokenBindings::of(label).bind("symbol", [label, name, pixelSize, shared, opacity] {
        label->setPixmap(SymbolImage::pixmap(name, pixelSize, withOpacity(*shared, opacity)));
    });
}

void setSymbol(QAbstractButton* button, const QString& name, int pixelSize, const AdaptiveColor& token) {
    button->setIcon(SymbolImage::icon(name, token));   // drawn in the token's colour of the moment
    // Never larger than the symbol was asked for, as a drawn pixmap would be.
    if (pixelSize < button->iconSize().width()) button->setIconSize(QSize(pixelSize, pixelSize));
}

void follow(QWidget* widget, const std::string& key, std::function<void()> apply) {
    TokenBindings::of(widget).bind("custom." + key, std::move(apply));
}

}  // namespace TokenColors

}  // namespace vorlane
