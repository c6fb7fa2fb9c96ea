#include "EditorScreenFixture.h"

#include "Timeline/TrackType.h"
#include "ViewModels/Inspector/InspectorTab.h"
#include "Views/Inspector/InspectorView.h"
#include "support/EditorModelAccess.h"

#include <QScrollArea>

#include <optional>
#include <vector>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Every control of the page shown lies within the panel's visible width: none is cut off at the
// right or pushes the page wider than the panel.
void expectPageFits(InspectorView& inspector, const std::string& what) {
    settle();
    SCOPED_TRACE(what);
    QWidget* viewport = inspector.scrollArea()->viewport();
    QWidget* page = inspector.page();
    ASSERT_NE(page, nullptr);
    const int visible = viewport->width();
    EXPECT_LE(visible, InspectorView::kWidth);
    EXPECT_LE(page->minimumSizeHint().width(), visible) << "the page asks for more than the panel";
    EXPECT_LE(page->width(), visible);
    for (QWidget* control : page->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(page) || control->width() <= 0) continue;
        const int right = control->mapTo(viewport, QPoint(control->width(), 0)).x();
        EXPECT_LE(right, visible) << control->metaObject()->className() << " \""
                                  << control->objectName().toStdString() << "\" ends at " << right;
    }
}

}  // namespace

// At the editor screen's smallest size (where the page scrolls and its scroll bar takes room) and a
// large one: each category's page, and the editor of a selected segment of each kind.
TEST(InspectorPages, EveryPageFitsThePanelAtTheSmallestAndALargeWindow) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    EditorModel& model = testsupport::editorModel(view->viewModel());
    auto* inspector = view->findChild<InspectorView*>();
    ASSERT_TRUE(inspector);
    // One segment of every kind the user can add, each selected in turn below.
    const TrackType kinds[] = {TrackType::transform, TrackType::cursor,    TrackType::keystroke,
                               TrackType::audio,     TrackType::mask,      TrackType::highlight};
    for (TrackType kind : kinds) model.addSegment(kind, 0.5);
    for (const QSize size : {QSize(EditorMainView::kMinimumWidth, EditorMainView::kMinimumHeight), QSize(2560, 1440)}) {
        view->resize(size);
        settle();
        const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
        model.setSelection({});
        for (InspectorTab tab : kAllInspectorTabs) {
            inspector->setSelectedTab(tab);
            expectPageFits(*inspector, where + " " + title(tab));
        }
        for (TrackType kind : kinds) {
            const Timeline timeline = model.project().timeline;
            const auto index = timeline.indexOfFirstTrack(kind);
            std::optional<Uuid> first;
            if (index)
                timeline.track(*index).visit([&](const auto& track) {
                    if (!track.segments.empty()) first = track.segments.front().id;
                });
            if (!first) continue;   // a kind this take cannot have (no sound to cut, say)
            model.selectSegment(*first, kind);
            expectPageFits(*inspector, where + " selected " + std::string(rawValue(tabForTrackType(kind))) + " " + std::to_string(static_cast<int>(kind)));
        }
    }
}
