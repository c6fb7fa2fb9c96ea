#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "Project/Managers/PresetManager.h"
#include "ViewModels/InspectorFixtures.h"
#include "Views/Inspector/CameraSettingsControls.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Inspector/PresetPickerView.h"
#include "Views/Inspector/SettingsControls.h"
#include "Views/Inspector/SettingsInspector.h"
#include "Views/Inspector/VoiceProcessingControls.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace vorlane {
namespace settings_inspector_tests {

QApplication& app() {
    QApplication& made = testsupport::widgetApplication();
    static const bool themed = (DesignTheme::install(made), true);
    (void)themed;
    return made;
}

// The editor screen's part: it holds the settings and the edit, counts writes and change calls.
struct Settings {
    TemporaryFolder folder;
    PresetManager presets{folder.path() / "Vorlane" / "render_presets.json"};
    RenderSettings settings;
    Timeline timeline = testsupport::inspectorTimeline();
    int settingsWrites = 0;
    int changes = 0;
    InspectorInputs inputs;
    std::unique_ptr<SettingsInspector> view;

    Settings() {
        app();
        // Like the editor's view model, the owner refreshes the view after every write.
        inputs.timeline = {[this] { return timeline; },
                           [this](Timeline t) {
                               timeline = std::move(t);
                               if (view) view->refresh();
                           }};
        inputs.renderSettings = {[this] { return settings; },
                                 [this](const RenderSettings& s) {
                                     ++settingsWrites;
                                     settings = s;
                                     if (view) view->refresh();
                                 }};
        inputs.onSegmentChange = [this] { ++changes; };
        inputs.sourceSize = {1920, 1080};
        inputs.hasWebcam = true;
        inputs.hasSystemAudio = true;
        inputs.hasMicrophoneAudio = true;
        inputs.presets = &presets;
    }
    SettingsInspector& show(InspectorTab tab) {
        view = std::make_unique<SettingsInspector>(inputs, tab);
        view->resize(280, view->sizeHint().height());
        view->show();
        QApplication::processEvents();
        return *view;
    }
    // A change made elsewhere (undo, the preview): the panel refreshes.
    void changeElsewhere(const std::function<void(RenderSettings&)>& change) {
        change(settings);
        view->refresh();
    }
};

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

bool shown(const QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

QImage picture(QWidget& widget, const std::string& name) {
    QApplication::processEvents();
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        image.save(QString::fromStdString(std::string(folder) + "/settings-" + name + ".png"));
    return image;
}

// ---- canvas ----------------------------------------------------------------------------------------------

TEST(SettingsInspectorCanvas, VerticalFormatPicksTheReelOutputAndReportsTwoChanges) {
    Settings held;
    held.settings.canvasAspect = CanvasAspect::landscape;
    held.settings.outputResolution = OutputResolution::qhd1440();
    SettingsInspector& view = held.show(InspectorTab::appearance);
    EXPECT_EQ(view.canvas().format->current(), static_cast<int>(CanvasAspect::landscape));
    EXPECT_EQ(view.canvas().aspect->count(), 3) << "Source is listed only while it is the aspect";
    EXPECT_EQ(view.canvas().format->segment(static_cast<int>(CanvasAspect::landscape))->text(), "Wide 16:9");
    EXPECT_EQ(view.canvas().format->segment(static_cast<int>(CanvasAspect::portrait))->text(), "Reels 9:16");

    view.canvas().format->segment(static_cast<int>(CanvasAspect::portrait))->click();
    EXPECT_EQ(held.settings.canvasAspect, CanvasAspect::portrait);
    EXPECT_EQ(held.settings.outputResolution, OutputResolution::fhd1080());
    EXPECT_EQ(held.settings.outputFrameRate, OutputFrameRate::fixed(30));
    EXPECT_EQ(held.settings.exportFormat, ExportFormat::video);
    EXPECT_EQ(held.changes, 2) << "the aspect and the resolution pickers each report their change";
    EXPECT_EQ(view.canvas().aspect->currentText(), "Portrait");
    EXPECT_EQ(view.canvas().resolution->currentText(), "1080p");
    EXPECT_EQ(view.canvas().sizeLine->text(), "1080 × 1920 pixels");

    // Undo (a change elsewhere) is reported the same way, once per watched value.
    held.changeElsewhere([](RenderSettings& s) { s.canvasAspect = CanvasAspect::square; });
    EXPECT_EQ(held.changes, 3);
    EXPECT_EQ(view.canvas().format->current(), std::nullopt);
    held.view->refresh();
    EXPECT_EQ(held.changes, 3) << "a refresh without a change reports nothing";
}

TEST(SettingsInspectorCanvas, CustomResolutionSplitNoteAndEnlargement) {
    Settings held;
    held.inputs.sourceSize = {1280, 720};
    held.settings.canvasAspect = CanvasAspect::landscape;
    held.settings.padding = 0;
    held.settings.outputResolution = OutputResolution::custom(1000, 800);
    SettingsInspector& view = held.show(InspectorTab::appearance);
    ASSERT_EQ(view.canvas().resolution->count(), 6);
    EXPECT_EQ(view.canvas().resolution->currentIndex(), 5);
    EXPECT_FALSE(shown(view.canvas().enlargement));

    view.canvas().resolution->activated(3);   // 1080p
    EXPECT_EQ(held.settings.outputResolution, OutputResolution::fhd1080());
    EXPECT_EQ(view.canvas().resolution->count(), 5);
    EXPECT_TRUE(shown(view.canvas().enlargement));
    EXPECT_EQ(held.changes, 1);

    held.changeElsewhere([](RenderSettings& s) {
        s.setCanvasFormat(CanvasAspect::portrait);
        s.webcam.layout = WebcamLayout::splitTopBottom;
    });
    EXPECT_TRUE(shown(view.canvas().splitNote));
    EXPECT_FALSE(shown(view.canvas().framing));
}

// ---- sliders ---------------------------------------------------------------------------------------------

TEST(SettingsInspectorSliders, TypedNumbersAreClampedToTheControlsRange) {
    Settings held;
    SettingsInspector& audio = held.show(InspectorTab::audio);
    SliderWithField* volume = audio.audio().systemVolume->control();
    typeInto(volume->field(), QStringLiteral("500"));
    EXPECT_EQ(held.settings.systemAudioVolume, 1.0f);
    EXPECT_EQ(volume->field()->text(), "100");
    typeInto(volume->field(), QStringLiteral("-20"));
    EXPECT_EQ(held.settings.systemAudioVolume, 0.0f);
    EXPECT_EQ(held.changes, 1) << "500 stored what was already there; −20 changed it";
    emit volume->slider()->doubleValueMoved(35);
    EXPECT_FLOAT_EQ(held.settings.systemAudioVolume, 0.35f);

    SettingsInspector& appearance = held.show(InspectorTab::appearance);
    const struct {
        BoundSlider* slider;
        const char* typed;
        double RenderSettings::*field;
        double stored;
    } cases[] = {
        {appearance.frame().padding, "900", &RenderSettings::padding, 100},
        {appearance.frame().cornerRadius, "-5", &RenderSettings::cornerRadius, 0},
        {appearance.frame().windowInset, "31", &RenderSettings::windowInset, 30},
        {appearance.frame().shadowRadius, "-1", &RenderSettings::shadowRadius, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(c.slider->control()->field(), QString::fromLatin1(c.typed));
        EXPECT_EQ(held.settings.*c.field, c.stored);
    }
    typeInto(appearance.frame().shadowOpacity->control()->field(), QStringLiteral("140"));
    EXPECT_EQ(held.settings.shadowOpacity, 1.0f);
}

// ---- cursor ----------------------------------------------------------------------------------------------

TEST(SettingsInspectorCursor, HeavyPresetAndSmoothCursorToggle) {
    Settings held;
    SettingsInspector& view = held.show(InspectorTab::cursor);
    const SpringCursorConfig before = held.timeline.cursorTrackV2()->springConfig;
    EXPECT_FALSE(view.cursor().advanced->isExpanded()) << "closed at first";

    view.cursor().presets[3]->click();   // Heavy
    const SpringCursorConfig after = held.timeline.cursorTrackV2()->springConfig;
    EXPECT_EQ(after.response, 0.18);
    EXPECT_EQ(after.dampingRatio, before.dampingRatio);
    EXPECT_EQ(after.adaptiveResponse, before.adaptiveResponse);
    EXPECT_EQ(after.adaptiveMaxVelocity, before.adaptiveMaxVelocity);
    EXPECT_EQ(after.adaptiveMinScale, before.adaptiveMinScale);
    EXPECT_EQ(view.cursor().smoothingLabel->valueLabel()->text(), "180ms");
    EXPECT_EQ(held.changes, 1);
    EXPECT_EQ(held.timeline.track(2).cursor()->springConfig, before) << "the second cursor track stays";


    view.cursor().smooth->click();
    EXPECT_FALSE(held.timeline.cursorTrackV2()->useSmoothCursor);
    EXPECT_FALSE(shown(view.cursor().advanced));
    view.cursor().smooth->click();
    EXPECT_TRUE(shown(view.cursor().advanced));
    EXPECT_EQ(held.changes, 3);

    // The scale preset stores exactly its value; the slider's field is clamped to 0.5…5.
    view.cursor().scale->control()->presetButtons()[0]->click();   // 1.0x
    EXPECT_EQ(held.timeline.cursorTrackV2()->scale, 1.0);
    EXPECT_EQ(held.changes, 4);
    typeInto(view.cursor().scale->control()->field(), QStringLiteral("9"));
    EXPECT_EQ(held.timeline.cursorTrackV2()->scale, 5.0);
}

TEST(SettingsInspectorCursor, WithoutACursorTrackShowsTheNoteAndNoControls) {
    Settings held;
    held.timeline = Timeline({}, 10);
    SettingsInspector& view = held.show(InspectorTab::cursor);
    ASSERT_NE(view.availability(), nullptr);
    EXPECT_EQ(view.cursor().scale, nullptr);
    EXPECT_TRUE(view.findChildren<QLabel*>().size() >= 2);
}

TEST(SettingsInspectorCursor, ATakeWithoutAPointerPathSaysSoInPlaceOfTheControls) {
    Settings held;
    ASSERT_TRUE(held.timeline.cursorTrackV2());
    held.inputs.pointerPathRecorded = false;
    SettingsInspector& view = held.show(InspectorTab::cursor);
    ASSERT_NE(view.availability(), nullptr);
    EXPECT_EQ(view.cursor().scale, nullptr);
    QStringList texts;
    for (const QLabel* label : view.availability()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No pointer path for this take"))) << texts.join('|').toStdString();
}

// ---- audio -----------------------------------------------------------------------------------------------

TEST(SettingsInspectorAudio, ShowsTheBlocksOfTheRecordedMedia) {
    const struct {
        bool system, microphone;
        bool introduction, systemBlock, divider, microphoneBlock, note;
    } cases[] = {
        {false, false, false, false, false, false, true},
        {true, false, true, true, false, false, false},
        {false, true, true, false, false, true, false},
        {true, true, true, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.system << ", microphone " << c.microphone);
        Settings held;
        held.inputs.hasSystemAudio = c.system;
        held.inputs.hasMicrophoneAudio = c.microphone;
        SettingsInspector& view = held.show(InspectorTab::audio);
        EXPECT_EQ(shown(view.audio().introduction), c.introduction);
        EXPECT_EQ(shown(view.audio().systemBlock), c.systemBlock);
        EXPECT_EQ(shown(view.audio().divider), c.divider);
        EXPECT_EQ(shown(view.audio().microphoneBlock), c.microphoneBlock);
        EXPECT_EQ(view.availability() != nullptr, c.note);
    }
}

TEST(SettingsInspectorAudio, MicrophoneOffHidesItsVolumeAndCleanUpAndReportsOnce) {
    Settings held;
    SettingsInspector& view = held.show(InspectorTab::audio);
    EXPECT_EQ(view.audio().microphoneVolume->control()->value(), static_cast<double>(1.0f * 100.0f));
    view.audio().microphone->click();
    EXPECT_FALSE(held.settings.includeMicrophoneAudio);
    EXPECT_FALSE(shown(view.audio().microphoneVolume->control()));
    EXPECT_FALSE(shown(view.audio().voiceCleanUp));
    EXPECT_EQ(held.changes, 1);

    held.inputs.voiceOver = VoiceOver{};
    held.inputs.voiceOver->isActive = true;
    held.settings.includeMicrophoneAudio = true;
    SettingsInspector& newVoice = held.show(InspectorTab::audio);
    EXPECT_TRUE(shown(newVoice.audio().microphoneVolume->control()));
    EXPECT_FALSE(shown(newVoice.audio().voiceCleanUp)) << "a new voice replaces the microphone";
}

TEST(SettingsInspectorAudio, HostsTheVoiceCleanUpWithItsStatusAndReportsAPickOnce) {
    Settings held;
    VoiceProcessingController processing;
    held.inputs.voiceProcessing = &processing;
    SettingsInspector& view = held.show(InspectorTab::audio);
    ASSERT_TRUE(view.audio().voiceCleanUp);
    ASSERT_TRUE(view.audio().voiceCleanUp->status()) << "the clean-up status line is hosted";
    QComboBox* picker = view.audio().voiceCleanUp->picker();
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    EXPECT_EQ(held.settings.microphoneProcessing, MicrophoneProcessing::noiseReduction);
    EXPECT_EQ(held.settingsWrites, 1);
    EXPECT_EQ(held.changes, 1);
}

// ---- background ------------------------------------------------------------------------------------------

TEST(SettingsInspectorBackground, SwatchesWriteTheirStyleAndTheNameFollows) {
    Settings held;
    held.settings.backgroundEnabled = false;
    SettingsInspector& view = held.show(InspectorTab::appearance);
    EXPECT_FALSE(shown(view.background().styleSection));
    EXPECT_FALSE(shown(view.background().name));
    view.background().toggle->click();
    EXPECT_TRUE(held.settings.backgroundEnabled);
    EXPECT_EQ(held.changes, 1);
    EXPECT_EQ(view.background().name->text(), "Violet gradient");
    EXPECT_TRUE(view.background().gradients[0]->isSelected());

    view.background().solids[0]->click();   // Black
    EXPECT_EQ(held.settings.backgroundStyle, BackgroundStyle::solid({0, 0, 0, 1}));
    EXPECT_EQ(view.background().name->text(), "Black");
    EXPECT_TRUE(view.background().solids[0]->isSelected());
    EXPECT_FALSE(view.background().gradients[0]->isSelected());
    EXPECT_EQ(held.changes, 2);
    EXPECT_FALSE(view.background().solids[0]->hasDarkCheckMark());
    EXPECT_TRUE(view.background().solids[3]->hasDarkCheckMark()) << "Soft gray";

    // Every colour the well's dialog reports becomes the solid background.
    view.background().colorWell->click();
    ASSERT_NE(view.colorDialog(), nullptr);
    view.colorDialog()->setCurrentColor(QColor(0x1a, 0x1a, 0x2e, 128));
    EXPECT_EQ(view.background().name->text(), "Deep navy");
    view.colorDialog()->setCurrentColor(QColor(10, 200, 30));
    EXPECT_EQ(view.background().name->text(), "Custom color");
    EXPECT_GT(held.changes, 3) << "each reported colour is a change";
    view.colorDialog()->close();
}

TEST(SettingsInspectorBackground, OnlyAReadableImageBecomesTheBackground) {
    Settings held;
    held.settings.backgroundEnabled = true;
    const std::filesystem::path png = held.folder.path() / "backdrop image.png";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(png.string()));
    const std::filesystem::path text = held.folder.path() / "notes.png";
    std::ofstream(text) << "not an image";
    SettingsInspector& view = held.show(InspectorTab::appearance);
    const RenderSettings before = held.settings;

    for (const std::filesystem::path& bad : {text, held.folder.path(), held.folder.path() / "missing.png"}) {
        SCOPED_TRACE(bad.string());
        view.setImageChooser([bad] { return QString::fromStdString(bad.string()); });
        view.background().image->click();
        auto* alert = view.findChild<QMessageBox*>(QStringLiteral("backgroundImageAlert"));
        ASSERT_NE(alert, nullptr);
        alert->close();
        QApplication::processEvents();
        EXPECT_EQ(held.settings, before);
    }
    view.setImageChooser([] { return std::nullopt; });   // cancelled
    view.background().image->click();
    EXPECT_EQ(held.settings, before);
    EXPECT_EQ(held.changes, 0);

    view.setImageChooser([png] { return QString::fromStdString(png.string()); });
    view.background().image->click();
    const BackgroundImage* image = held.settings.backgroundStyle.imageFile();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->localFile(), png);
    EXPECT_EQ(view.background().name->text(), "Image");
    EXPECT_EQ(view.background().image->text(), "Change image…");
    EXPECT_TRUE(shown(view.background().removeImage));
    view.background().removeImage->click();
    EXPECT_EQ(held.settings.backgroundStyle, BackgroundStyle::gradient(GradientStyle::defaultGradient()));
    EXPECT_EQ(held.changes, 2);
}

// ---- camera ----------------------------------------------------------------------------------------------

TEST(SettingsInspectorCamera, PositionAndSplitControls) {
    Settings held;
    held.settings.setCanvasFormat(CanvasAspect::portrait);
    held.settings.webcam.customCenter = NormalizedPoint{0.3, 0.4};
    SettingsInspector& view = held.show(InspectorTab::camera);
    CameraSettingsControls* camera = view.camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->positionPicker()->currentText(), "Custom");
    camera->positionPicker()->activated(camera->positionPicker()->findText("Top right"));
    EXPECT_EQ(held.settings.webcam.position, WebcamPosition::topRight);
    EXPECT_FALSE(held.settings.webcam.customCenter.has_value());
    EXPECT_EQ(held.settingsWrites, 2);
    EXPECT_EQ(held.changes, 1);
    EXPECT_EQ(camera->positionPicker()->findText("Custom"), -1);
    EXPECT_DOUBLE_EQ(camera->sizeSlider()->control()->value(), 22.0);

    ASSERT_TRUE(shown(camera->layoutPicker())) << "vertical output offers the split";
    camera->layoutPicker()->activated(1);
    EXPECT_TRUE(shown(camera->splitControls()));
    EXPECT_FALSE(shown(camera->overlayControls()));
    EXPECT_EQ(held.changes, 2);
    EXPECT_FALSE(camera->evenSplit()->isEnabled());
    emit camera->splitSlider()->doubleValueMoved(0.53);
    EXPECT_EQ(held.settings.webcam.splitRatio, 0.53);
    EXPECT_EQ(camera->splitPercent()->text(), "53%");
    EXPECT_TRUE(camera->evenSplit()->isEnabled());
    emit camera->splitSlider()->doubleValueMoved(0.51);
    EXPECT_EQ(held.settings.webcam.splitRatio, 0.5);
    EXPECT_EQ(held.changes, 4);

    held.changeElsewhere([](RenderSettings& s) { s.setCanvasFormat(CanvasAspect::landscape); });
    EXPECT_FALSE(shown(camera->layoutPicker()));
    EXPECT_TRUE(shown(camera->overlayControls()));
}

// ---- presets ---------------------------------------------------------------------------------------------

TEST(SettingsInspectorPresets, SavesATrimmedNameAndMarksItActive) {
    Settings held;
    SettingsInspector& view = held.show(InspectorTab::appearance);
    PresetPickerView* picker = view.frame().presets;
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(view.frame().presetsGroup->isExpanded());
    view.frame().presetsGroup->setExpanded(true);
    EXPECT_FALSE(shown(picker->chipRow())) << "no presets: only the header";
    EXPECT_FALSE(shown(picker->manageButton()));

    held.presets.savePreset("First", held.settings);
    picker->saveButton()->click();
    ASSERT_TRUE(picker->savePopover()->isVisible());
    QTest::keyClicks(picker->saveNameField(), QStringLiteral("   "));
    EXPECT_FALSE(picker->saveConfirmButton()->isEnabled());
    QTest::keyClick(picker->saveNameField(), Qt::Key_Return);
    EXPECT_TRUE(picker->savePopover()->isVisible());
    picker->saveNameField()->setText(QStringLiteral("  Demo  "));
    QTest::keyClick(picker->saveNameField(), Qt::Key_Return);
    EXPECT_FALSE(picker->savePopover()->isVisible());
    ASSERT_EQ(held.presets.userPresets().size(), 2u);
    EXPECT_EQ(held.presets.userPresets().back().name, "Demo");
    EXPECT_EQ(held.presets.activePresetID(), held.presets.userPresets().back().id);
    ASSERT_EQ(picker->chips().size(), 2u);
    EXPECT_EQ(picker->chips()[1].name->text(), "Demo");
    EXPECT_EQ(picker->chips()[1].update, nullptr);

    // Drifting from the active preset offers the update; applying it again puts it back.
    view.frame().padding->control()->setValue(8);
    ASSERT_NE(picker->chips()[1].update, nullptr);
    EXPECT_EQ(picker->chips()[0].update, nullptr);
    const int before = held.changes;
    picker->chips()[1].name->click();
    EXPECT_EQ(held.settings.padding, 40);
    EXPECT_EQ(held.changes, before + 1);
    EXPECT_EQ(picker->chips()[1].update, nullptr);
}

TEST(SettingsInspectorPresets, ManagementRowsRenameWithReturnAndKeepTheNameOnEscape) {
    Settings held;
    held.presets.savePreset("One", held.settings);
    held.presets.savePreset("<b>Two</b>", held.settings);
    SettingsInspector& view = held.show(InspectorTab::appearance);
    PresetPickerView* picker = view.frame().presets;
    picker->manageButton()->click();
    auto rows = picker->managementRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->upButton()->isEnabled());
    EXPECT_FALSE(rows[1]->downButton()->isEnabled());
    EXPECT_EQ(rows[1]->nameButton()->text(), "<b>Two</b>") << "plain text";

    rows[0]->nameButton()->click();
    ASSERT_TRUE(rows[0]->isEditing());
    rows[0]->nameField()->setText(QStringLiteral("Renamed"));
    QTest::keyClick(rows[0]->nameField(), Qt::Key_Escape);
    EXPECT_EQ(held.presets.userPresets()[0].name, "One");
    rows[0]->nameButton()->click();
    rows[0]->nameField()->setText(QStringLiteral("\tRenamed "));
    QTest::keyClick(rows[0]->nameField(), Qt::Key_Return);
    EXPECT_EQ(held.presets.userPresets()[0].name, "Renamed");
    QApplication::processEvents();

    picker->managementRows()[0]->downButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(held.presets.userPresets()[0].name, "<b>Two</b>");
    picker->managementRows()[1]->deleteButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(held.presets.userPresets().size(), 1u);
    EXPECT_EQ(held.changes, 0) << "managing never touches the settings";
    picker->managePopover()->hide();
}

// ---- pictures ----------------------------------------------------------------------------------------------

TEST(SettingsInspectorPictures, EachCategoryAndTheSelectedSwatchRing) {
    Settings held;
    held.settings.backgroundEnabled = true;
    held.settings.backgroundStyle = BackgroundStyle::solid({0xf5 / 255.0, 0xf5 / 255.0, 0xf5 / 255.0, 1});
    held.presets.savePreset("Studio", held.settings);
    held.presets.savePreset("Reel", held.settings);

    SettingsInspector& appearance = held.show(InspectorTab::appearance);
    appearance.frame().shadowGroup->setExpanded(true);
    appearance.frame().presetsGroup->setExpanded(true);
    appearance.resize(280, appearance.sizeHint().height());
    const QImage page = picture(appearance, "appearance");
    // The selected Soft gray swatch: an accent ring at its edge and a black check mark inside.
    BackgroundSwatch* softGray = appearance.background().solids[3];
    const QPoint centre = softGray->mapTo(&appearance, softGray->rect().center());
    const QColor ring = page.pixelColor(softGray->mapTo(&appearance, QPoint(softGray->width() / 2, 1)));
    const QColor accent = DesignColors::studioAccent();
    EXPECT_LT(std::abs(ring.hue() - accent.hue()), 20) << ring.name().toStdString();
    int dark = 0;
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy)
            if (page.pixelColor(centre + QPoint(dx, dy)).lightness() < 60) ++dark;
    EXPECT_GT(dark, 5) << "the check mark";

    PresetPickerView* picker = appearance.frame().presets;
    const QImage chips = picture(*picker, "chips");
    EXPECT_GT(chips.height(), 30);
    picker->manageButton()->click();
    picture(*picker->managePopover(), "manage");
    picker->managePopover()->hide();

    for (InspectorTab tab : {InspectorTab::cursor, InspectorTab::camera, InspectorTab::audio}) {
        SettingsInspector& view = held.show(tab);
        const QImage image = picture(view, rawValue(tab));
        EXPECT_FALSE(image.isNull());
    }
}

// ---- the panel's factory -------------------------------------------------------------------------------------

TEST(SettingsInspectorPanel, ThePanelShowsTheSettingsOfItsCategory) {
    Settings held;
    InspectorView panel(held.inputs);
    panel.setProjectSettingsFactory(&makeSettingsInspector);
    for (InspectorTab tab : kAllInspectorTabs) {
        panel.setSelectedTab(tab);
        auto* settings = qobject_cast<SettingsInspector*>(panel.pageWidget(InspectorPageElement::projectSettings));
        const bool expected = tab == InspectorTab::appearance || tab == InspectorTab::cursor ||
                              tab == InspectorTab::camera || tab == InspectorTab::audio;
        EXPECT_EQ(settings != nullptr, expected) << rawValue(tab);
    }
}

}  // namespace settings_inspector_tests
}  // namespace vorlane
