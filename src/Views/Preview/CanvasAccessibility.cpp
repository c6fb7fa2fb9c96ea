#include "Views/Preview/CanvasAccessibility.h"

#include "Core/L10n.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/RegionOverlayEditor.h"

#include <QAccessibleWidget>

#include <map>
#include <memory>

namespace vorlane {

namespace {

QString localized(const char* english) { return QString::fromStdString(L10n::string(english, english)); }

const char* const kMoves[] = {"Move left", "Move right", "Move up", "Move down"};

class CameraWindowAccessible : public QAccessibleWidget {
public:
    explicit CameraWindowAccessible(CameraOverlayEditor* editor) : QAccessibleWidget(editor, QAccessible::Graphic) {}

    CameraOverlayEditor* editor() const { return static_cast<CameraOverlayEditor*>(widget()); }

    int childCount() const override { return 0; }   // the window is one element
    QRect rect() const override {
        const Rect window = editor()->windowOnScreen();
        return QRect(editor()->mapToGlobal(QPoint(int(window.minX()), int(window.minY()))),
                     QSize(int(window.size.width), int(window.size.height)));
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return localized("Camera window");
        if (kind == QAccessible::Description)
            return localized("Move the camera using these actions, or choose a position in Camera settings.");
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        QStringList names;
        for (const char* move : kMoves) names << localized(move);
        if (editor()->showsHandle()) names << increaseAction() << decreaseAction();
        return names;
    }
    void doAction(const QString& name) override {
        const CameraOverlayEditor::Nudge nudges[] = {CameraOverlayEditor::Nudge::left, CameraOverlayEditor::Nudge::right,
                                                     CameraOverlayEditor::Nudge::up, CameraOverlayEditor::Nudge::down};
        for (int i = 0; i < 4; ++i)
            if (name == localized(kMoves[i])) return editor()->nudge(nudges[i]);
        if (name == increaseAction()) editor()->stepSize(true);
        if (name == decreaseAction()) editor()->stepSize(false);
    }
};

class RegionEditorAccessible;

// One box of the region editor.
class RegionBoxAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RegionBoxAccessible(RegionOverlayEditor* editor, std::size_t index) : m_editor(editor), m_index(index) {}

    bool isValid() const override { return m_editor && m_index < m_editor->boxes().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_editor ? m_editor->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_editor.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return {};
        return QString::fromStdString(L10n::format("Box %lld", "Box %lld", static_cast<int64_t>(m_index + 1)));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const Rect view = m_editor->viewRect(m_index);
        const QRect local(int(view.minX()), int(view.minY()), std::max(1, int(view.size.width)), std::max(1, int(view.size.height)));
        return QRect(m_editor->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && m_editor->selectedIndex() == m_index;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {localized("Select")}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (isValid() && name == localized("Select")) m_editor->selectBox(m_index);
    }

private:
    QPointer<RegionOverlayEditor> m_editor;
    std::size_t m_index;
};

class RegionEditorAccessible : public QAccessibleWidget {
public:
    explicit RegionEditorAccessible(RegionOverlayEditor* editor) : QAccessibleWidget(editor, QAccessible::Pane) {}
    ~RegionEditorAccessible() override {
        for (auto& [index, id] : m_children) QAccessible::deleteAccessibleInterface(id);
    }

    RegionOverlayEditor* editor() const { return static_cast<RegionOverlayEditor*>(widget()); }

    int childCount() const override { return int(editor()->boxes().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = m_children.find(std::size_t(index));
        if (found == m_children.end()) {
            const QAccessible::Id id = QAccessible::registerAccessibleInterface(new RegionBoxAccessible(editor(), std::size_t(index)));
            found = m_children.emplace(std::size_t(index), id).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : m_children)
            if (QAccessible::accessibleInterface(id) == child) return int(index);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount(); i-- > 0;)
            if (QAccessibleInterface* box = child(i); box && box->rect().contains(x, y)) return box;
        return nullptr;
    }

private:
    mutable std::map<std::size_t, QAccessible::Id> m_children;
};

QAccessibleInterface* canvasFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("vorlane::CameraOverlayEditor"))
        return new CameraWindowAccessible(static_cast<CameraOverlayEditor*>(object));
    if (className == QLatin1String("vorlane::RegionOverlayEditor"))
        return new RegionEditorAccessible(static_cast<RegionOverlayEditor*>(object));
    return nullptr;
}

}  // namespace

void installCanvasAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(canvasFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace vorlane
