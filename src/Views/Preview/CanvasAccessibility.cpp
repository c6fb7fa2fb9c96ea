#include "Views/Preview/CanvasAccessibility.h"

#include "DesignSystem/UiText.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/RegionOverlayEditor.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>

namespace vorlane {

namespace {

const char* const kMoves[] = {"Move left", "Move right", "Move up", "Move down"};

// One element drawn on a canvas editor (no widget of its own): its parent is the editor's element.
class CanvasElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit CanvasElementAccessible(QWidget* editor) : m_editor(editor) {}

    bool isValid() const override { return m_editor != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_editor ? m_editor->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_editor.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // A rectangle of the editor (its own coordinates) on the screen, at least 1 point wide and high.
    QRect onScreen(const Rect& local) const {
        if (!m_editor) return {};
        const QRect rect(int(local.minX()), int(local.minY()), std::max(1, int(local.size.width)),
                         std::max(1, int(local.size.height)));
        return QRect(m_editor->mapToGlobal(rect.topLeft()), rect.size());
    }

    QPointer<QWidget> m_editor;
};

// The camera window: one element with its four moves.
class CameraWindowAccessible : public CanvasElementAccessible {
public:
    explicit CameraWindowAccessible(CameraOverlayEditor* editor) : CanvasElementAccessible(editor) {}
    CameraOverlayEditor* editor() const { return static_cast<CameraOverlayEditor*>(m_editor.data()); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return UiText::string("Camera window");
        if (kind == QAccessible::Description)
            return UiText::string("Move the camera using these actions, or choose a position in Camera settings.");
        return {};
    }
    QRect rect() const override { return isValid() ? onScreen(editor()->windowOnScreen()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QStringList actionNames() const override {
        QStringList names;
        for (const char* move : kMoves) names << UiText::string(move);
        return names;
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        const CameraOverlayEditor::Nudge nudges[] = {CameraOverlayEditor::Nudge::left, CameraOverlayEditor::Nudge::right,
                                                     CameraOverlayEditor::Nudge::up, CameraOverlayEditor::Nudge::down};
        for (int i = 0; i < 4; ++i)
            if (name == UiText::string(kMoves[i])) return editor()->nudge(nudges[i]);
    }
};

// The resize handle, while it shows: adjustable, a size step larger or smaller.
class CameraResizeAccessible : public CanvasElementAccessible {
public:
    explicit CameraResizeAccessible(CameraOverlayEditor* editor) : CanvasElementAccessible(editor) {}
    CameraOverlayEditor* editor() const { return static_cast<CameraOverlayEditor*>(m_editor.data()); }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? UiText::string("Resize camera") : QString();
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const Point centre = editor()->handleCentre();
        const double side = CanvasEditing::kCameraHandleHitSide;
        return onScreen(Rect{{centre.x - side / 2, centre.y - side / 2}, {side, side}});
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == QAccessibleActionInterface::increaseAction()) editor()->stepSize(true);
        if (name == QAccessibleActionInterface::decreaseAction()) editor()->stepSize(false);
    }
};

// The camera window editor: the window and, while the handle shows, the handle.
class CameraEditorAccessible : public QAccessibleWidget {
public:
    explicit CameraEditorAccessible(CameraOverlayEditor* editor)
        : QAccessibleWidget(editor, QAccessible::Pane),
          m_window(QAccessible::registerAccessibleInterface(new CameraWindowAccessible(editor))),
          m_resize(QAccessible::registerAccessibleInterface(new CameraResizeAccessible(editor))) {}
    ~CameraEditorAccessible() override {
        QAccessible::deleteAccessibleInterface(m_window);
        QAccessible::deleteAccessibleInterface(m_resize);
    }

    CameraOverlayEditor* editor() const { return static_cast<CameraOverlayEditor*>(widget()); }

    int childCount() const override { return editor()->showsHandle() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::accessibleInterface(m_window);
        if (index == 1 && childCount() == 2) return QAccessible::accessibleInterface(m_resize);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount(); i-- > 0;)   // the handle lies above the window
            if (QAccessibleInterface* part = child(i); part && part->rect().contains(x, y)) return part;
        return nullptr;
    }
    QStringList actionNames() const override { return {}; }

private:
    QAccessible::Id m_window;
    QAccessible::Id m_resize;
};

// One box of the region editor.
class RegionBoxAccessible : public CanvasElementAccessible {
public:
    RegionBoxAccessible(RegionOverlayEditor* editor, std::size_t index) : CanvasElementAccessible(editor), m_index(index) {}
    RegionOverlayEditor* editor() const { return static_cast<RegionOverlayEditor*>(m_editor.data()); }

    bool isValid() const override { return m_editor && m_index < editor()->boxes().size(); }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return {};
        return UiText::format("Box %lld", "Box %lld", static_cast<int64_t>(m_index + 1));
    }
    QRect rect() const override { return isValid() ? onScreen(editor()->viewRect(m_index)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && editor()->selectedIndex() == m_index;
        return state;
    }
    QStringList actionNames() const override { return {UiText::string("Select")}; }
    void doAction(const QString& name) override {
        if (isValid() && name == UiText::string("Select")) editor()->selectBox(m_index);
    }

private:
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
        return new CameraEditorAccessible(static_cast<CameraOverlayEditor*>(object));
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
