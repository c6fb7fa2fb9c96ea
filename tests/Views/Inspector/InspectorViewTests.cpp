#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "ViewModels/InspectorFixtures.h"
#include "Views/Inspector/CenterPointPicker.h"
#include "Views/Inspector/InspectorCategoryButton.h"
#include "Views/Inspector/InspectorFields.h"
#include "Views/Inspector/InspectorGuidance.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Inspector/SegmentEditors.h"
#include "Views/Inspector/ZoomSegmentEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorlane {
namespace {

using namespace testsupport::inspector;
using E = InspectorPageElement;

QApplication& inspectorApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "inspector_views_tests";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    DesignTheme::install(*made);
    return *made;
}

// The editor screen's part: it holds the edit and the selection, records the callbacks, and
// refreshes the panel after every change, as the editor's view model does.
struct Panel {
    testsupport::HeldTimeline held;
    SegmentSelection selection;
    std::vector<std::pair<Uuid, TrackType>> deletes;
    std::vector<ZoomMode> modes;
    std::vector<TrackType> regionsAdded;
    int zoomsAdded = 0;
    int boxesRemoved = 0;
    std::optional<std::size_t> selectedBox;
    std::unique_ptr<InspectorView> view;

    InspectorInputs inputs() {
        InspectorInputs in;
        in.timeline = {[this] { return held.timeline; },
                       [this](Timeline changed) {
                           ++held.writes;
                           held.timeline = std::move(changed);
                           if (view) view->refresh();
                       }};
        in.selection = [this] { return selection; };
        in.onSegmentChange = [this] { ++held.changes; };
        in.onDeleteSegment = [this](const Uuid& id, TrackType type) { deletes.emplace_back(id, type); };
        in.onAddZoom = [this] { ++zoomsAdded; };
        in.onZoomModeChange = [this](ZoomMode mode) { modes.push_back(mode); };
        in.selectedRegionBoxIndex = [this] { return selectedBox; };
        in.onRemoveRegionBox = [this] { ++boxesRemoved; };
        in.onAddRegion = [this](TrackType kind) { regionsAdded.push_back(kind); };
        return in;
    }

    explicit Panel(InspectorTab tab = InspectorTab::appearance, SegmentSelection initial = {}) : selection(initial) {
        inspectorApp();
        view = std::make_unique<InspectorView>(inputs());
        view->setSelectedTab(tab);
        view->resize(InspectorView::kWidth, 900);
        view->show();
    }
    ~Panel() { view.reset(); }

    void select(SegmentSelection next) {
        selection = std::move(next);
        view->refresh();
    }
    void selectOne(const Uuid& id, TrackType type) { select(SegmentSelection::just(id, type)); }
    template <class Editor> Editor* editor() { return dynamic_cast<Editor*>(view->segmentEditor()); }
};

// Types `text` into `field` as a user does and commits it with Return.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

const TransformValue& startOf(const Timeline& timeline, const Uuid& id) {
    for (const CameraSegment& segment : timeline.cameraTrack()->segments)
        if (segment.id == id) return segment.kind.asManual()->startTransform;
    throw std::runtime_error("no such zoom");
}
const TransformValue& endOf(const Timeline& timeline, const Uuid& id) {
    for (const CameraSegment& segment : timeline.cameraTrack()->segments)
        if (segment.id == id) return segment.kind.asManual()->endTransform;
    throw std::runtime_error("no such zoom");
}

// ---- the panel -------------------------------------------------------------------------------------

TEST(InspectorViewPanel, FollowsTheSelectionToItsTabButNotForTheFirstSelection) {
    Panel panel(InspectorTab::appearance, SegmentSelection::just(zoomA, TrackType::transform));
    EXPECT_EQ(panel.view->selectedTab(), InspectorTab::appearance) << "the selection it starts with";
    EXPECT_EQ(panel.view->pageElements(), (std::vector{E::header, E::projectSettings}));

    panel.selectOne(fillerCut, TrackType::cuts);
    EXPECT_EQ(panel.view->selectedTab(), InspectorTab::audio);
    ASSERT_NE(panel.editor<CutSegmentEditor>(), nullptr);
    EXPECT_EQ(panel.editor<CutSegmentEditor>()->summaryLabel()->text(), "2.3 s removed from the video");
    EXPECT_EQ(panel.editor<CutSegmentEditor>()->reasonLabel()->text(), "Filler sound");

    panel.selectOne(keystrokeFirst, TrackType::keystroke);
    EXPECT_EQ(panel.view->selectedTab(), InspectorTab::cursor);
    EXPECT_NE(panel.editor<KeystrokeSegmentEditor>(), nullptr);

    SegmentSelection two = SegmentSelection::just(keystrokeFirst, TrackType::keystroke);
    two.segments.insert({mask, TrackType::mask});
    panel.select(two);
    EXPECT_EQ(panel.view->selectedTab(), InspectorTab::cursor);
    EXPECT_EQ(panel.view->segmentEditor(), nullptr);
    ASSERT_NE(panel.view->pageWidget(E::multipleSelection), nullptr);

    panel.selectOne(mask, TrackType::mask);
    EXPECT_EQ(panel.view->selectedTab(), InspectorTab::privacy);
    EXPECT_EQ(panel.view->pageElements(), (std::vector{E::header, E::selectedSegment, E::divider}));

    panel.select({});
    EXPECT_EQ(panel.view->selectedTab(), InspectorTab::privacy) << "clearing keeps the tab";
    EXPECT_EQ(panel.view->pageElements(), (std::vector{E::header, E::privacyGuidance}));
}

TEST(InspectorViewPanel, TheRailWritesTheTabBindingAndANewTabStartsAtTheTop) {
    inspectorApp();
    Panel panel;
    InspectorTab held = InspectorTab::zoom;
    int writes = 0;
    InspectorInputs inputs = panel.inputs();
    inputs.selectedTab = ValueBinding<InspectorTab>{[&] { return held; }, [&](const InspectorTab& tab) {
                                                        ++writes;
                                                        held = tab;
                                                    }};
    panel.view->setInputs(inputs);
    panel.view->resize(InspectorView::kWidth, 300);   // short enough to scroll
    QApplication::processEvents();
    EXPECT_EQ(panel.view->headerLabel()->text(), "Zoom");
    EXPECT_TRUE(panel.view->categoryButton(InspectorTab::zoom)->isSelected());

    panel.view->scrollArea()->verticalScrollBar()->setValue(panel.view->scrollArea()->verticalScrollBar()->maximum());
    QTest::mouseClick(panel.view->categoryButton(InspectorTab::zoom), Qt::LeftButton);
    EXPECT_EQ(writes, 1) << "a click writes even when the tab stays";
    QTest::mouseClick(panel.view->categoryButton(InspectorTab::privacy), Qt::LeftButton);
    EXPECT_EQ(held, InspectorTab::privacy);
    EXPECT_EQ(panel.view->headerLabel()->text(), "Privacy");
    EXPECT_EQ(panel.view->scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(panel.view->categoryButton(InspectorTab::zoom)->isSelected());
    EXPECT_EQ(panel.view->categoryButton(InspectorTab::captions)->toolTip(), "Captions");
    EXPECT_EQ(panel.view->categoryButton(InspectorTab::captions)->text(), "Text");
    EXPECT_EQ(panel.view->rail()->accessibleName(), "Inspector categories");
    EXPECT_EQ(panel.view->width(), 312);
}

TEST(InspectorViewPanel, TheDeleteButtonsAskForEachSelectedSegment) {
    Panel panel(InspectorTab::zoom);
    panel.selectOne(zoomB, TrackType::transform);
    ASSERT_NE(panel.view->deleteSelectedButton(), nullptr);
    EXPECT_EQ(panel.view->deleteSelectedButton()->toolTip(), "Delete selected segment");
    QTest::mouseClick(panel.view->deleteSelectedButton(), Qt::LeftButton);
    ASSERT_EQ(panel.deletes.size(), 1u);
    EXPECT_EQ(panel.deletes[0], (std::pair{zoomB, TrackType::transform}));

    SegmentSelection three;
    three.segments = {{zoomA, TrackType::transform}, {cursorFirst, TrackType::cursor}, {mask, TrackType::mask}};
    panel.select(three);
    auto* block = dynamic_cast<MultipleSelectionControls*>(panel.view->pageWidget(E::multipleSelection));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->countLabel()->text(), "3 Segments Selected");
    EXPECT_EQ(block->deleteButton()->text(), "Delete 3 Segments");
    panel.deletes.clear();
    // The receiver clears the selection as it deletes: the loop still visits all three.
    panel.view->setInputs([&] {
        InspectorInputs in = panel.inputs();
        in.onDeleteSegment = [&](const Uuid& id, TrackType type) {
            panel.deletes.emplace_back(id, type);
            panel.selection.remove(id);
        };
        return in;
    }());
    block = dynamic_cast<MultipleSelectionControls*>(panel.view->pageWidget(E::multipleSelection));
    QTest::mouseClick(block->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(panel.deletes.size(), 3u);
    for (const auto& [id, type] : panel.deletes) EXPECT_TRUE(three.segments.contains({id, type}));
}

TEST(InspectorViewPanel, ZoomModeCallsBackAndFollowsTheTimeline) {
    Panel panel(InspectorTab::zoom);
    auto* modes = dynamic_cast<ZoomModeSection*>(panel.view->pageWidget(E::zoomMode));
    ASSERT_NE(modes, nullptr);
    EXPECT_TRUE(modes->option(ZoomMode::automatic)->isChecked()) << "camera segments and no stored mode";
    modes->option(ZoomMode::pressAndHold)->click();
    EXPECT_EQ(panel.modes, std::vector{ZoomMode::pressAndHold});
    EXPECT_TRUE(modes->option(ZoomMode::automatic)->isChecked()) << "ignored by the caller: back to the timeline's";

    panel.held.timeline = Timeline({}, 10);
    panel.view->refresh();
    EXPECT_TRUE(modes->option(ZoomMode::off)->isChecked());
    EXPECT_EQ(modes->description()->text(), ZoomModeSection::descriptionText(ZoomMode::off));

    InspectorInputs without = panel.inputs();
    without.onZoomModeChange = nullptr;
    without.onAddZoom = nullptr;
    panel.view->setInputs(without);
    EXPECT_EQ(panel.view->pageWidget(E::zoomMode), nullptr);
    auto* guidance = dynamic_cast<ZoomGuidance*>(panel.view->pageWidget(E::zoomGuidance));
    ASSERT_NE(guidance, nullptr);
    EXPECT_EQ(guidance->addZoomButton(), nullptr);
}

// ---- segment editors -------------------------------------------------------------------------------

TEST(InspectorViewEditors, ZoomFieldsClampAndShowTheStoredZoom) {
    Panel panel(InspectorTab::zoom);
    panel.selectOne(zoomB, TrackType::transform);
    auto* editor = panel.editor<ZoomSegmentEditor>();
    ASSERT_NE(editor, nullptr);
    const TransformValue endBefore = endOf(panel.held.timeline, zoomB);

    typeInto(editor->startControls().zoomField, "7");
    EXPECT_EQ(startOf(panel.held.timeline, zoomB).zoom, 5);
    typeInto(editor->startControls().zoomField, "0.4");
    EXPECT_EQ(startOf(panel.held.timeline, zoomB).zoom, 1);
    typeInto(editor->startControls().zoomField, "1.999");
    EXPECT_EQ(editor->startControls().zoomField->text(), "2.0");
    EXPECT_EQ(editor->startControls().zoomPercent->text(), "199%");
    EXPECT_EQ(endOf(panel.held.timeline, zoomB), endBefore) << "only the start's zoom changes";
    EXPECT_EQ(panel.held.changes, 3);

    // The slider writes every step of a drag at once.
    editor->startControls().zoomSlider->setFocus();
    QTest::keyClick(editor->startControls().zoomSlider, Qt::Key_Right);
    EXPECT_NEAR(startOf(panel.held.timeline, zoomB).zoom, 2.1, 1e-9);
}

TEST(InspectorViewEditors, CentreFieldsClampAndCallBackOnceMore) {
    Panel panel(InspectorTab::zoom);
    panel.selectOne(zoomB, TrackType::transform);
    auto* editor = panel.editor<ZoomSegmentEditor>();
    EXPECT_TRUE(editor->positionGroup()->isHidden()) << "Position & motion starts closed";
    QTest::mouseClick(editor->positionDisclosure(), Qt::LeftButton);
    EXPECT_FALSE(editor->positionGroup()->isHidden());

    typeInto(editor->startControls().xField, "-0.2");
    EXPECT_EQ(startOf(panel.held.timeline, zoomB).center.x, 0);
    EXPECT_EQ(panel.held.changes, 2) << "the binding's call and the field's own";
    typeInto(editor->endControls().yField, "1.3");
    EXPECT_EQ(endOf(panel.held.timeline, zoomB).center.y, 1);
    EXPECT_EQ(editor->endControls().yField->text(), "1.00");
    typeInto(editor->endControls().yField, "abc");
    EXPECT_EQ(editor->endControls().yField->text(), "1.00");
    EXPECT_EQ(panel.held.changes, 4);
}

TEST(InspectorViewEditors, CopyButtonsTakeTheNeighbouringManualTransforms) {
    Panel panel(InspectorTab::zoom);
    const Timeline original = panel.held.timeline;
    panel.selectOne(zoomB, TrackType::transform);
    auto* editor = panel.editor<ZoomSegmentEditor>();
    EXPECT_TRUE(editor->copyFromPreviousButton()->isEnabled());
    EXPECT_TRUE(editor->copyFromNextButton()->isEnabled());
    editor->copyFromPreviousButton()->click();
    editor->copyFromNextButton()->click();
    EXPECT_EQ(startOf(panel.held.timeline, zoomB), endOf(original, zoomA)) << "over the continuous segment";
    EXPECT_EQ(endOf(panel.held.timeline, zoomB), startOf(original, zoomC));

    panel.selectOne(zoomA, TrackType::transform);
    EXPECT_FALSE(panel.editor<ZoomSegmentEditor>()->copyFromPreviousButton()->isEnabled());
    panel.selectOne(zoomC, TrackType::transform);
    EXPECT_FALSE(panel.editor<ZoomSegmentEditor>()->copyFromNextButton()->isEnabled());
    panel.selectOne(zoomPath, TrackType::transform);
    EXPECT_TRUE(panel.editor<ZoomSegmentEditor>()->manualControls()->isHidden());
    EXPECT_FALSE(panel.editor<ZoomSegmentEditor>()->continuousNote()->isHidden());
}

TEST(InspectorViewEditors, TimeFieldsRefuseWhatCannotPlay) {
    Panel panel(InspectorTab::privacy);
    panel.selectOne(mask, TrackType::mask);   // 1–3 s in a 20 s video
    auto* times = panel.editor<RegionSegmentEditor>()->timeFields();
    const struct {
        bool start;
        const char* typed;
        double storedStart, storedEnd;
    } cases[] = {
        {false, "0.5", 1, 3},   // end before the start: refused
        {false, "abc", 1, 3},   // not a number: refused
        {true, "-2", 0, 3},     // a negative start is stored as 0
        {false, "25", 0, 20},   // past the video: its end
        {true, "20", 0, 20},    // start onto the end: refused
        {true, "2.5", 2.5, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(c.start ? times->startField() : times->endField(), QString::fromLatin1(c.typed));
        const RegionSegment& stored = panel.held.timeline.maskTrack()->segments.front();
        EXPECT_EQ(stored.startTime, c.storedStart);
        EXPECT_EQ(stored.endTime, c.storedEnd);
        EXPECT_EQ(times->startField()->text(), QString::number(c.storedStart, 'f', 2)) << "the stored value shows";
        EXPECT_EQ(times->endField()->text(), QString::number(c.storedEnd, 'f', 2));
    }
}

TEST(InspectorViewEditors, TimesFollowTheLocaleAndRefreshKeepsAnEntryInProgress) {
    Panel panel(InspectorTab::cursor);
    panel.selectOne(keystrokeNext, TrackType::keystroke);
    auto* times = panel.editor<KeystrokeSegmentEditor>()->timeFields();
    typeInto(times->endField(), "12.5");
    EXPECT_EQ(times->endField()->text(), "12.50");
    panel.view->setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(times->endField()->text(), "12,50");
    typeInto(times->startField(), "3,25");
    EXPECT_EQ(panel.held.timeline.keystrokeTrackV2()->segments.back().startTime, 3.25);
    panel.view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    // Typing (not yet committed) in the start field while the edit changes elsewhere.
    panel.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.view.get()));
    times->startField()->setFocus();
    ASSERT_TRUE(times->startField()->hasFocus());
    times->startField()->selectAll();
    QTest::keyClicks(times->startField(), "4.1");
    const int caret = times->startField()->cursorPosition();
    auto* text = panel.editor<KeystrokeSegmentEditor>()->displayTextField();
    QTest::keyClicks(text, "!");   // an edit that refreshes the panel, from another control
    EXPECT_EQ(panel.held.timeline.keystrokeTrackV2()->segments.back().displayText, "⌘V!");
    EXPECT_EQ(times->startField()->text(), "4.1");
    EXPECT_EQ(times->startField()->cursorPosition(), caret);
    EXPECT_EQ(panel.editor<KeystrokeSegmentEditor>()->timeFields(), times) << "refreshed in place";
}

TEST(InspectorViewEditors, OverlapsAreRefusedButKeystrokesMayOverlap) {
    Panel panel(InspectorTab::cursor);
    panel.selectOne(cursorNext, TrackType::cursor);
    typeInto(panel.editor<CursorSegmentEditor>()->timeFields()->startField(), "3");
    EXPECT_EQ(panel.held.timeline.cursorTrackV2()->segments[1].startTime, 4) << "overlaps the first cursor segment";
    EXPECT_EQ(panel.held.changes, 0);

    panel.selectOne(keystrokeNext, TrackType::keystroke);
    typeInto(panel.editor<KeystrokeSegmentEditor>()->timeFields()->startField(), "1.5");
    EXPECT_EQ(panel.held.timeline.keystrokeTrackV2()->segments[1].startTime, 1.5);
    EXPECT_EQ(panel.held.changes, 1);

    panel.selectOne(cursorInSecondTrack, TrackType::cursor);
    EXPECT_TRUE(panel.editor<CursorSegmentEditor>()->showsMissing());
    EXPECT_EQ(panel.editor<CursorSegmentEditor>()->missingLabel()->text(), "Cursor segment not found");
}

TEST(InspectorViewEditors, CursorStyleVisibilityAndScaleKeepTheOtherFields) {
    Panel panel(InspectorTab::cursor);
    panel.selectOne(cursorFirst, TrackType::cursor);
    auto* editor = panel.editor<CursorSegmentEditor>();
    const CursorSegment before = panel.held.timeline.cursorTrackV2()->segments[0];
    editor->stylePicker()->activated(2);   // as a choice of the user
    editor->stylePicker()->setCurrentIndex(2);
    editor->visibleToggle()->click();
    CursorSegment expected = before;
    expected.style = CursorStyle::iBeam;
    expected.visible = false;
    EXPECT_EQ(panel.held.timeline.cursorTrackV2()->segments[0], expected);
    EXPECT_EQ(editor->stylePicker()->currentText(), "I-Beam");
}

TEST(InspectorViewEditors, AudioShowsTruncatedPercentAndMutingKeepsTheVolume) {
    Panel panel(InspectorTab::audio);
    panel.selectOne(micAudio, TrackType::audio);
    auto* editor = panel.editor<AudioSegmentEditor>();
    EXPECT_EQ(editor->volumeText()->text(), "75%");
    editor->mutedToggle()->click();
    EXPECT_TRUE(panel.held.timeline.micAudioTrack()->segments[0].isMuted);
    EXPECT_EQ(panel.held.timeline.micAudioTrack()->segments[0].volume, 0.755f);
    EXPECT_EQ(editor->volumeText()->text(), "75%");

    panel.selectOne(systemAudio, TrackType::audio);
    EXPECT_EQ(panel.editor<AudioSegmentEditor>()->volumeText()->text(), "100%") << "found in the second audio track";
}

TEST(InspectorViewEditors, RegionStrengthStyleAndBoxes) {
    Panel panel(InspectorTab::privacy);
    panel.selectOne(mask, TrackType::mask);
    auto* editor = panel.editor<RegionSegmentEditor>();
    EXPECT_FALSE(editor->strengthControl()->isHidden());
    EXPECT_EQ(editor->strengthControl()->value(), 70);
    typeInto(editor->strengthControl()->field(), "150");
    EXPECT_EQ(panel.held.timeline.maskTrack()->segments[0].strength, 1.0);
    EXPECT_FALSE(editor->removeBoxButton()->isEnabled()) << "one box";
    editor->stylePicker()->activated(0);   // Blend
    EXPECT_EQ(panel.held.timeline.maskTrack()->segments[0].style, RegionStyle::blend);
    EXPECT_TRUE(editor->strengthControl()->isHidden());

    panel.selectOne(highlight, TrackType::highlight);
    editor = panel.editor<RegionSegmentEditor>();
    EXPECT_EQ(editor->stylePicker()->count(), 2);
    EXPECT_EQ(editor->boxCountLabel()->text(), "3 boxes");
    EXPECT_FALSE(editor->removeBoxButton()->isEnabled()) << "no box selected";
    panel.selectedBox = 1;
    panel.view->refresh();
    ASSERT_TRUE(editor->removeBoxButton()->isEnabled());
    editor->removeBoxButton()->click();
    EXPECT_EQ(panel.boxesRemoved, 1);
}

TEST(InspectorViewEditors, TheCutsRestoreAsksToDeleteIt) {
    Panel panel(InspectorTab::audio);
    panel.selectOne(fillerCut, TrackType::cuts);
    panel.editor<CutSegmentEditor>()->restoreButton()->click();
    ASSERT_EQ(panel.deletes.size(), 1u);
    EXPECT_EQ(panel.deletes[0], (std::pair{fillerCut, TrackType::cuts}));
}

TEST(InspectorViewEditors, TheCentrePickerMapsItsCornersWithYUp) {
    inspectorApp();
    double x = 0.5, y = 0.5;
    std::vector<std::string> calls;
    CenterPointPicker picker({[&] { return x; }, [&](const double& v) { calls.push_back("x"); x = v; }},
                             {[&] { return y; }, [&](const double& v) { calls.push_back("y"); y = v; }},
                             [&] { calls.push_back("change"); });
    picker.resize(280, 100);
    picker.show();
    // Just outside the top-left corner (QTest reads QPoint(0, 0) as the widget's centre).
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(-1, -1));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    EXPECT_TRUE(picker.isDragging());
    QTest::mouseMove(&picker, QPoint(400, 130));   // past the bottom-right corner
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 0);
    calls.clear();
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(140, 50));
    EXPECT_TRUE(calls.empty()) << "the release writes nothing";
    EXPECT_FALSE(picker.isDragging());
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(140, 50));
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "y", "change"}));
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
}

// ---- pictures ---------------------------------------------------------------------------------------

QImage panelPicture(InspectorView& view, const std::string& name) {
    QApplication::processEvents();
    QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        image.save(QString::fromStdString(std::string(folder) + "/inspector-" + name + ".png"));
    return image;
}

int panelPixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    int count = 0;
    for (int y = std::max(area.top(), 0); y <= area.bottom() && y < image.height(); ++y)
        for (int x = std::max(area.left(), 0); x <= area.right() && x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

QRect areaOf(QWidget& top, QWidget& child) { return QRect(child.mapTo(&top, QPoint(0, 0)), child.size()); }

QColor blended(const QColor& over, double alpha, const QColor& under) {
    return QColor::fromRgbF(over.redF() * alpha + under.redF() * (1 - alpha), over.greenF() * alpha + under.greenF() * (1 - alpha),
                            over.blueF() * alpha + under.blueF() * (1 - alpha));
}

TEST(InspectorViewPictures, EachTabWithASegmentOfItsKind) {
    const struct {
        const char* name;
        InspectorTab tab;
        std::optional<SegmentIdentifier> selected;
    } pages[] = {
        {"appearance", InspectorTab::appearance, std::nullopt},
        {"zoom-manual", InspectorTab::zoom, SegmentIdentifier{zoomB, TrackType::transform}},
        {"zoom-continuous", InspectorTab::zoom, SegmentIdentifier{zoomPath, TrackType::transform}},
        {"zoom-guidance", InspectorTab::zoom, std::nullopt},
        {"cursor", InspectorTab::cursor, SegmentIdentifier{cursorNext, TrackType::cursor}},
        {"keystroke", InspectorTab::cursor, SegmentIdentifier{keystrokeFirst, TrackType::keystroke}},
        {"camera", InspectorTab::camera, std::nullopt},
        {"audio", InspectorTab::audio, SegmentIdentifier{micAudio, TrackType::audio}},
        {"cut", InspectorTab::audio, SegmentIdentifier{fillerCut, TrackType::cuts}},
        {"caption", InspectorTab::captions, SegmentIdentifier{caption, TrackType::captions}},
        {"mask", InspectorTab::privacy, SegmentIdentifier{mask, TrackType::mask}},
        {"highlight", InspectorTab::privacy, SegmentIdentifier{highlight, TrackType::highlight}},
        {"privacy-guidance", InspectorTab::privacy, std::nullopt},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        Panel panel(page.tab);
        if (page.selected) panel.selectOne(page.selected->id, page.selected->trackType);
        EXPECT_EQ(panel.view->selectedTab(), page.tab);
        const QImage image = panelPicture(*panel.view, page.name);

        // The panel's own background, the selected rail button's 12 % accent plate, and no plate on
        // the others.
        const QColor panelColor = DesignColors::studioPanel();
        EXPECT_EQ(image.pixelColor(2, image.height() - 3), panelColor);
        const QColor plate = blended(DesignColors::studioAccent(), 0.12, panelColor);
        auto* selectedButton = panel.view->categoryButton(page.tab);
        EXPECT_GT(panelPixelsNear(image, areaOf(*panel.view, *selectedButton), plate, 4), 600);
        for (InspectorTab other : kAllInspectorTabs) {
            if (other == page.tab) continue;
            EXPECT_EQ(panelPixelsNear(image, areaOf(*panel.view, *panel.view->categoryButton(other)), plate, 4), 0);
        }
        // The selected button's symbol and title are drawn in the accent.
        EXPECT_GT(panelPixelsNear(image, areaOf(*panel.view, *selectedButton), DesignColors::studioAccent(), 30), 15);
        // The header's text.
        EXPECT_GT(panelPixelsNear(image, areaOf(*panel.view, *panel.view->headerLabel()), DesignColors::studioText(), 40), 30);
        if (page.selected && page.selected->trackType != TrackType::captions) {
            ASSERT_NE(panel.view->segmentEditor(), nullptr);
            EXPECT_TRUE(panel.view->segmentEditor()->isVisible());
        }
    }
}

TEST(InspectorViewPictures, SeveralSelectedAndTheCentrePicker) {
    Panel panel(InspectorTab::zoom);
    SegmentSelection three;
    three.segments = {{zoomA, TrackType::transform}, {cursorFirst, TrackType::cursor}, {mask, TrackType::mask}};
    panel.select(three);
    const QImage several = panelPicture(*panel.view, "several");
    auto* block = panel.view->pageWidget(E::multipleSelection);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(panelPixelsNear(several, areaOf(*panel.view, *block), DesignColors::studioText(), 40), 40);

    panel.selectOne(zoomB, TrackType::transform);
    auto* editor = panel.editor<ZoomSegmentEditor>();
    QTest::mouseClick(editor->positionDisclosure(), Qt::LeftButton);
    panel.view->resize(InspectorView::kWidth, 1300);
    const QImage open = panelPicture(*panel.view, "zoom-position-open");
    // The start picker's handle sits at (0.5, 0.5) of its area: an accent disc ringed in white.
    CenterPointPicker* picker = editor->startControls().picker;
    const QPoint handle = picker->mapTo(panel.view.get(), picker->pointPosition().toPoint());
    EXPECT_LE(std::abs(open.pixelColor(handle).red() - QColor(DesignColors::studioAccent()).red()), 20);
    EXPECT_GT(panelPixelsNear(open, QRect(handle - QPoint(9, 9), QSize(19, 19)), Qt::white, 30), 10);
}

}  // namespace
}  // namespace vorlane
