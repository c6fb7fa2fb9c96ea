#include "Views/ProjectTitleField.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"

#include <QFocusEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

namespace vorlane {

namespace {
}  // namespace

ProjectTitleField::ProjectTitleField(const QString& name, bool selectOnAppear,
                                     std::function<void(const QString&)> onRename, QWidget* parent)
    : QLineEdit(name, parent), m_name(name), m_selectOnAppear(selectOnAppear), m_onRename(std::move(onRename)) {
    setFrame(false);
    // Not a tab stop, so that a window opening never gives it the focus by itself (Space would
    // then type into the name instead of playing); a click or selectOnAppear does.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(Typography::text(TextSize::body, QFont::DemiBold));
    setPlaceholderText(UiText::string("Name this recording"));
    setToolTip(UiText::string("Click to rename"));
    setAccessibleName(UiText::string("Project name"));
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    TokenColors::setColor(this, QPalette::Text, DesignColors::studioText());
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));

    // textEdited comes only from the user, never from setText.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& draft) {
        if (hasFocus() && m_onRename) m_onRename(draft);
    });
    connect(this, &QLineEdit::returnPressed, this, &ProjectTitleField::commit);
}

void ProjectTitleField::setName(const QString& name) {
    m_name = name;
    if (!hasFocus()) showFromStart(name);
}

void ProjectTitleField::showFromStart(const QString& text) {
    setText(text);
    // setText leaves the cursor at the end, which scrolls a long name to its last characters.
    setCursorPosition(0);
}

void ProjectTitleField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    if (event->spontaneous()) return;
    showFromStart(m_name);
    if (m_selectOnAppear) {
        QPointer<ProjectTitleField> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->setFocus(Qt::OtherFocusReason);
        });
    }
}

void ProjectTitleField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commit();
    deselect();
    setCursorPosition(0);
}

void ProjectTitleField::commit() {
    const QString draft = text();
    if (m_onRename) m_onRename(draft);
    // The receiver may have renamed the project (setName) meanwhile; a blank draft shows that name.
    if (draft.trimmed().isEmpty()) showFromStart(m_name);
}

}  // namespace vorlane
