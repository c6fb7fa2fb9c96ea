#pragma once

// The inspector: the right-hand column of the editor screen, 312 px wide, with a rail of seven
// categories over a scrolling page. The page holds the editor of the single selected segment when
// that segment belongs to the category, a block for several selected segments, and the category's
// own content (project settings, the captions controls, or guidance). When the selection becomes
// exactly one segment, the panel switches to that segment's category (not for the selection it
// starts with).
//
// The panel owns no project data: it reads and writes through the bindings of its inputs. Whoever
// owns the edit calls refresh() after every change of the edit, the selection or the selected box;
// the page is then brought up to date in place (the control in use keeps its text, caret and focus)
// and rebuilt only when its composition changes. Choosing another category builds a new page,
// scrolled to the top.
//
// Main thread.

#include "ViewModels/Inspector/InspectorInputs.h"
#include "ViewModels/Inspector/InspectorPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;
class QToolButton;
class QLabel;

namespace vorlane {

class EditorViewModel;
class InspectorCategoryButton;
class InspectorSection;

class InspectorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 312;

    // The project settings of a category (Appearance, Cursor, Camera, Audio), made for each page
    // that shows them; a returned InspectorSection is refreshed with the page. Until they exist the
    // page leaves their place empty.
    using ProjectSettingsFactory = std::function<QWidget*(InspectorTab tab, const InspectorInputs& inputs)>;

    explicit InspectorView(InspectorInputs inputs, QWidget* parent = nullptr);
    // Everything from the editor's view model: its edit, selection and render settings, its captions
    // controller, and its operations as the callbacks; refreshed on its change signals. The panel
    // keeps the chosen category itself (selectedTab / setSelectedTab). The view model must outlive
    // the panel.
    explicit InspectorView(EditorViewModel& editor, QWidget* parent = nullptr);
    ~InspectorView() override;

    const InspectorInputs& inputs() const { return m_inputs; }
    // New inputs (the creator evaluated them again); the page follows.
    void setInputs(InspectorInputs inputs);
    void setProjectSettingsFactory(ProjectSettingsFactory factory);

    InspectorTab selectedTab() const;
    // Writes the tab through the selectedTab binding (or keeps it), whether or not it changes.
    void setSelectedTab(InspectorTab tab);

    void refresh();

    // ---- parts, for tests and the accessibility tree -------------------------------------------
    QWidget* rail() const { return m_rail; }
    InspectorCategoryButton* categoryButton(InspectorTab tab) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* page() const { return m_page; }
    const std::vector<InspectorPageElement>& pageElements() const { return m_elements; }
    // The widget of the page's first element of that kind, or null.
    QWidget* pageWidget(InspectorPageElement element) const;
    QLabel* headerLabel() const;
    QToolButton* deleteSelectedButton() const { return m_deleteSelected; }
    // The selected segment's editor (a SegmentEditorBase, CutSegmentEditor or caption section).
    QWidget* segmentEditor() const { return m_segmentEditor; }

signals:
    void selectedTabChanged(InspectorTab tab);

private:
    void buildRail();
    void writeTab(InspectorTab tab);
    void rebuildPage(InspectorTab tab, const SegmentSelection& selection, bool scrollToTop);
    QWidget* makeElement(InspectorPageElement element, InspectorTab tab, const SegmentSelection& selection);
    QWidget* makeSelectedSegmentControls(const SegmentIdentifier& segment);
    QWidget* makeSegmentEditor(const SegmentIdentifier& segment, QWidget* parent);
    void refreshInPlace();

    InspectorInputs m_inputs;
    ProjectSettingsFactory m_projectSettings;
    InspectorTab m_ownTab = InspectorTab::appearance;
    std::optional<InspectorTabFollower> m_follower;
    bool m_refreshing = false;
    bool m_refreshAgain = false;

    QWidget* m_rail = nullptr;
    std::map<InspectorTab, InspectorCategoryButton*> m_buttons;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_page;
    // What the page was built for: a page with the same composition is refreshed in place.
    struct PageKey {
        InspectorTab tab;
        std::vector<InspectorPageElement> elements;
        std::optional<SegmentIdentifier> editedSegment;
        bool operator==(const PageKey&) const = default;
    };
    std::optional<PageKey> m_pageKey;
    std::vector<InspectorPageElement> m_elements;
    std::vector<std::pair<InspectorPageElement, QWidget*>> m_elementWidgets;
    std::vector<QPointer<QWidget>> m_refreshable;   // InspectorSections and the captions controls
    QToolButton* m_deleteSelected = nullptr;
    QWidget* m_segmentEditor = nullptr;
    std::vector<QMetaObject::Connection> m_editorConnections;
};

}  // namespace vorlane
