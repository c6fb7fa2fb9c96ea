#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "ViewModels/Editor/NewVoiceController.h"
#include "ViewModels/EditorFakes.h"
#include "Views/Inspector/NewVoiceControls.h"
#include "Voice/VoiceError.h"
#include "Views/Inspector/NewVoiceSheet.h"
#include "Views/Inspector/VoiceScriptEditor.h"
#include "Views/Inspector/ViewPictures.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vorlane {
namespace new_voice_views_tests {

using testsupport::EditorHarness;
using Kind = NewVoiceController::State::Kind;

QApplication& application() {
    static QApplication* const app = [] {
        QApplication* running = &testsupport::widgetApplication();
        DesignTheme::install(*running);
        return running;
    }();
    return *app;
}

// Lets one waiting call through each time the test opens it.
class VoiceGate : public QObject {
    Q_OBJECT
public:
    void open() {
        ++m_permits;
        emit opened();
    }
    QCoro::Task<void> pass() {
        while (m_permits == 0) co_await qCoro(this, &VoiceGate::opened);
        --m_permits;
    }
signals:
    void opened();

private:
    int m_permits = 0;
};

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The voice service as the tests script it: the transcription, the rewrite and each spoken line
// wait at a gate. Its answers are co_returned as copies: QCoro 0.8 moves from an lvalue handed to
// co_return when it converts to the task's type (a QByteArray into Outcome<QByteArray>), so
// returning the member itself would empty it after the first line.
class ScriptedVoice : public VoiceService {
public:
    VoiceGate transcribed, rewritten, spoken;
    std::vector<StockVoice> stock;
    std::optional<VoiceError> voicesError;
    QByteArray line;

    QCoro::Task<Outcome<std::vector<StockVoice>>> voices(std::stop_token) override {
        if (voicesError) throw *voicesError;
        std::vector<StockVoice> copy = stock;
        co_return copy;
    }
    QCoro::Task<Outcome<std::vector<ScribeWord>>> transcribe(std::filesystem::path, VoiceMode, std::stop_token) override {
        auto wait = transcribed.pass();
        co_await wait;
        co_return std::vector<ScribeWord>{{"Namaste.", 0.2, 0.8, "word"}, {"Dosto.", 2.0, 2.5, "word"}};
    }
    QCoro::Task<Outcome<std::vector<std::string>>> rewrite(std::vector<std::string> lines, VoiceMode, std::stop_token) override {
        auto wait = rewritten.pass();
        co_await wait;
        for (std::string& text : lines) text = "EN " + text;
        co_return lines;
    }
    QCoro::Task<Outcome<std::vector<std::string>>> rewriteCaptions(std::vector<std::string>, CaptionRewrite,
                                                                   std::stop_token) override {
        co_return Cancelled{};
    }
    QCoro::Task<Outcome<VoiceJob>> startJob(VoiceChoice, double, bool, std::stop_token) override {
        co_return VoiceJob{"job-1"};
    }
    QCoro::Task<Outcome<VoiceDone>> uploadSample(std::filesystem::path, VoiceJob, std::stop_token) override {
        co_return VoiceDone{};
    }
    QCoro::Task<Outcome<QByteArray>> speak(VoiceLine, std::optional<std::string>, std::optional<std::string>, VoiceJob,
                                           std::stop_token stop) override {
        auto wait = spoken.pass();
        co_await wait;
        if (stop.stop_requested()) co_return Cancelled{};
        QByteArray copy = line;
        co_return copy;
    }
    QCoro::Task<void> finish(VoiceJob, std::stop_token) override { co_return; }
};

// A package with a 10 s microphone recording at "recording/recording_mic.m4a", and a spoken line.
struct Package {
    TemporaryFolder folder;
    QByteArray line;
    Package() {
        std::filesystem::create_directories(folder.path() / "recording");
        testsupport::makeMediaWithFfmpeg(folder.path() / "recording" / "recording_mic.m4a",
                                         {"-f", "lavfi", "-i", "sine=frequency=200:duration=10"}, {"-c:a", "aac"});
        testsupport::makeMediaWithFfmpeg(folder.path() / "line.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"});
        const std::string bytes = readAll(folder.path() / "line.wav");
        line = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    VorlaneProject project() const {
        Timeline timeline({}, 10);
        timeline.appendTrack(AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, 10)));
        VorlaneProject p = testsupport::sampleProject(std::move(timeline));
        p.media.videoRelativePath = "recording/recording.mov";
        p.media.micAudioRelativePath = "recording/recording_mic.m4a";
        p.media.resolveURLs(folder.path());
        return p;
    }
};

VoiceLine line(const std::string& text, double start) { return VoiceLine{Uuid::random(), start, start + 1, "said " + text, text}; }

// Long enough for a mix on a busy machine.
bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

QString textOf(QAbstractButton* button) { return button ? button->text() : QStringLiteral("<none>"); }

void press(QWidget& widget, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
}

TEST(NewVoiceSheet, FollowsEveryStateWithItsButtonsAndCannotBeClosedWhileBusy) {
    application();
    Package package;
    EditorHarness editor(package.project());
    auto service = std::make_shared<ScriptedVoice>();
    service->line = package.line;
    NewVoiceController controller(*editor, service);
    NewVoiceSheet sheet(controller);
    sheet.show();
    auto* consent = sheet.findChild<QCheckBox*>(QStringLiteral("consent"));
    auto* progress = sheet.findChild<QLabel*>(QStringLiteral("progressText"));

    // Choosing: own voice without consent blocks the working button.
    EXPECT_EQ(textOf(sheet.primaryButton()), "Prepare script");
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(textOf(sheet.closeButton()), "Close");
    EXPECT_FALSE(sheet.cancelButton()->isVisible());
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("dataNotice"))->text(),
              "To make the new voice, your microphone audio is sent to the voice service for speech and rewriting. A "
              "clone of your voice is deleted as soon as this voice is made.");
    EXPECT_EQ(sheet.findChild<QComboBox*>(QStringLiteral("voicePicker"))->count(), 1);   // only "My voice"
    consent->click();
    EXPECT_TRUE(controller.consent());
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // Listening, then writing: busy, nothing closes the sheet.
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitFor([&] { return controller.state().kind == Kind::listening; }));
    EXPECT_EQ(progress->text(), "Listening…");
    EXPECT_EQ(sheet.primaryButton(), nullptr);
    EXPECT_FALSE(sheet.closeButton()->isEnabled());
    EXPECT_TRUE(sheet.cancelButton()->isVisible());
    press(sheet, Qt::Key_Escape);
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    service->transcribed.open();
    ASSERT_TRUE(waitFor([&] { return controller.state().kind == Kind::writing; }));
    EXPECT_EQ(progress->text(), "Writing…");
    service->rewritten.open();

    // Editing.
    ASSERT_TRUE(waitFor([&] { return controller.state().kind == Kind::editing; }));
    auto* header = sheet.findChild<QLabel*>(QStringLiteral("scriptHeader"));
    EXPECT_EQ(header->text(), "Hindi → English · 2 lines");
    EXPECT_EQ(textOf(sheet.primaryButton()), "Make voice");
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.stepContent()->findChild<VoiceScriptEditor*>(), sheet.scriptEditor());

    // Speaking, line by line, still not closable; then finished.
    press(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return controller.state().kind == Kind::speaking; }));
    EXPECT_EQ(progress->text(), "Speaking line 1 of 2…");
    auto* bar = sheet.findChild<QProgressBar*>(QStringLiteral("speakingBar"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 2);
    press(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    service->spoken.open();
    ASSERT_TRUE(waitFor([&] { return progress->text() == "Speaking line 2 of 2…"; }));
    EXPECT_EQ(bar->value(), 1);
    service->spoken.open();
    ASSERT_TRUE(waitFor([&] { return controller.state().kind == Kind::finished; })) << controller.state().message;
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("resultText"))->text(), "Your new voice is ready.");
    EXPECT_EQ(textOf(sheet.closeButton()), "Done");
    EXPECT_EQ(sheet.primaryButton(), nullptr);
    press(sheet, Qt::Key_Return);
    EXPECT_EQ(controller.state().kind, Kind::finished);
    // Consent was used up by the voice made: it must be given again.
    controller.back();
    EXPECT_FALSE(consent->isChecked());
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    // Failed: Return goes back.
    controller.setVoice(VoiceChoice::stock("aria", "Aria"));
    controller.makeVoice({line(" ", 1)});
    ASSERT_EQ(controller.state(), NewVoiceController::State::failed("The script is empty."));
    EXPECT_EQ(textOf(sheet.primaryButton()), "Back");
    EXPECT_EQ(textOf(sheet.closeButton()), "Close");
    const QImage failed = testsupport::picture(sheet, "new-voice-failed");
    EXPECT_GT(testsupport::pixelsNear(failed, sheet, *sheet.findChild<QLabel*>(QStringLiteral("resultIcon")),
                                      DesignColors::studioSecondary()),
              5);
    press(sheet, Qt::Key_Return);
    EXPECT_EQ(controller.state().kind, Kind::editing);

    // Every line removed: nothing to make, but starting over stays.
    controller.setScript({});
    EXPECT_EQ(header->text(), "Hindi → English · 0 lines");
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    auto* startOver = sheet.findChild<QPushButton*>(QStringLiteral("startOver"));
    EXPECT_TRUE(startOver->isEnabled());
    controller.setMode(VoiceMode::polishEnglish);
    startOver->click();
    EXPECT_EQ(controller.state().kind, Kind::choosing);
    EXPECT_EQ(controller.mode(), VoiceMode::polishEnglish);
    EXPECT_EQ(controller.voice(), VoiceChoice::stock("aria", "Aria"));

    // Close closes.
    sheet.closeButton()->click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST(NewVoiceSheet, TheVoicePickerOffersStockVoicesAndHidesTheConsentForThem) {
    application();
    Package package;
    EditorHarness editor(package.project());
    auto service = std::make_shared<ScriptedVoice>();
    service->stock = {{"aria", "Aria", "Warm and clear"}, {"dev", "Dev", "Calm"}};
    NewVoiceController controller(*editor, service);
    NewVoiceSheet sheet(controller);
    sheet.present();
    ASSERT_TRUE(waitFor([&] { return controller.voices().size() == 2; }));
    // The choosing step's own block (the editing step has one too).
    auto* picker = sheet.stepContent()->findChild<QComboBox*>(QStringLiteral("voicePicker"));
    auto* consent = sheet.stepContent()->findChild<QCheckBox*>(QStringLiteral("consent"));
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(1), "Aria — Warm and clear");
    consent->click();
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    EXPECT_EQ(controller.voice(), VoiceChoice::stock("dev", "Dev"));
    EXPECT_FALSE(consent->isVisibleTo(&sheet));
    EXPECT_TRUE(controller.consent());   // kept, shown again with "My voice"
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    EXPECT_TRUE(consent->isVisibleTo(&sheet));
    EXPECT_TRUE(consent->isChecked());
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    const QImage choosing = testsupport::picture(sheet, "new-voice-choosing");
    EXPECT_GT(testsupport::pixelsNear(choosing, sheet, *sheet.primaryButton(), DesignColors::studioAccent()), 50);
    sheet.close();

    // A service that cannot serve: the notice, in every state, and no working button.
    auto closed = std::make_shared<ScriptedVoice>();
    closed->voicesError = VoiceError::unavailable();
    NewVoiceController unavailable(*editor, closed);
    NewVoiceSheet notice(unavailable);
    notice.present();
    ASSERT_TRUE(waitFor([&] { return !unavailable.isAvailable(); }));
    EXPECT_EQ(notice.stepContent()->objectName(), "comingSoon");
    EXPECT_EQ(notice.primaryButton(), nullptr);
    EXPECT_TRUE(notice.closeButton()->isEnabled());
}

TEST(NewVoiceSheet, SpeakingTextCountsFromOneAndNeverPastTheTotal) {
    const struct {
        int done, of;
        const char* text;
    } cases[] = {{0, 5, "Speaking line 1 of 5…"}, {4, 5, "Speaking line 5 of 5…"}, {0, 0, "Speaking line 0 of 0…"}};
    for (const auto& c : cases) EXPECT_EQ(NewVoiceSheet::speakingText(c.done, c.of), QString::fromUtf8(c.text));
}

TEST(NewVoiceSheet, CancelStopsTheRunWhileTheSheetCannotClose) {
    application();
    Package package;
    EditorHarness editor(package.project());
    auto service = std::make_shared<ScriptedVoice>();
    service->line = package.line;
    NewVoiceController controller(*editor, service);
    controller.setVoice(VoiceChoice::stock("aria", "Aria"));
    controller.setScript({line("One.", 1), line("Two.", 4)});
    controller.back();
    NewVoiceSheet sheet(controller);
    sheet.show();
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitFor([&] { return controller.state().kind == Kind::speaking; }));
    sheet.cancelButton()->click();
    service->spoken.open();
    ASSERT_TRUE(waitFor([&] { return !controller.isBusy(); }));
    // Cancelled, not failed: the sheet is back at the script, with no failure line.
    EXPECT_EQ(controller.state(), NewVoiceController::State::cancelled());
    EXPECT_EQ(sheet.stepContent()->findChild<VoiceScriptEditor*>(), sheet.scriptEditor());
    ASSERT_TRUE(sheet.primaryButton());
    EXPECT_EQ(sheet.primaryButton()->text(), "Make voice");
    EXPECT_FALSE(editor->project().voiceOver);
    EXPECT_TRUE(sheet.closeButton()->isEnabled());
}

// ---- the script editor ------------------------------------------------------------------------------

TEST(VoiceScriptEditor, TimesReadAsMinutesAndSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {59.9, "0:59"}, {61.5, "1:01"}, {3600, "60:00"}, {3725.2, "62:05"}};
    for (const auto& c : cases) EXPECT_EQ(VoiceScriptEditor::time(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(VoiceScriptEditor, WritesOnlyTheEditedLineRemovesByIdAndBuildsOnlyTheRowsInView) {
    application();
    std::vector<VoiceLine> lines = {line("One.", 0), line("", 61.5), line("Three.", 70)};
    const std::vector<VoiceLine> before = lines;
    int writes = 0;
    VoiceScriptEditor editor({[&] { return lines; }, [&](std::vector<VoiceLine> changed) {
                                  lines = std::move(changed);
                                  ++writes;
                              }});
    editor.resize(560, 300);
    editor.show();
    QApplication::processEvents();
    const auto fields = editor.findChildren<QPlainTextEdit*>(QStringLiteral("lineText"));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[1]->placeholderText(), "Silent");
    EXPECT_EQ(editor.findChildren<QLabel*>(QStringLiteral("lineStart"))[1]->text(), "1:01");

    fields[2]->setPlainText("Three, again.");
    EXPECT_EQ(lines[2].text, "Three, again.");
    EXPECT_EQ(lines[2].original, before[2].original);
    EXPECT_EQ(lines[0], before[0]);
    EXPECT_EQ(lines[1], before[1]);

    editor.findChildren<QToolButton*>(QStringLiteral("removeLine"))[0]->click();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, before[1].id);
    EXPECT_EQ(editor.builtRows(), 2);
    // A write for the removed line (its row is not deleted yet) changes nothing.
    const std::vector<VoiceLine> after = lines;
    const int writesBefore = writes;
    fields[0]->setPlainText("Too late.");
    EXPECT_EQ(lines, after);
    EXPECT_EQ(writes, writesBefore);
    QApplication::processEvents();

    // An empty list still takes its least height.
    std::vector<VoiceLine> none;
    VoiceScriptEditor empty({[&] { return none; }, [&](std::vector<VoiceLine> changed) { none = std::move(changed); }});
    EXPECT_GE(empty.sizeHint().height(), VoiceScriptEditor::kMinimumHeight);
    EXPECT_GE(empty.minimumHeight(), VoiceScriptEditor::kMinimumHeight);

    // A long script builds the rows in view, and more as it scrolls.
    std::vector<VoiceLine> many;
    for (int i = 0; i < 2000; ++i) many.push_back(line("Line " + std::to_string(i), i * 2.0));
    VoiceScriptEditor longScript({[&] { return many; }, [&](std::vector<VoiceLine> changed) { many = std::move(changed); }});
    longScript.resize(560, VoiceScriptEditor::kMaximumHeight);
    longScript.show();
    QApplication::processEvents();
    const int built = longScript.builtRows();
    EXPECT_GT(built, 3);
    EXPECT_LT(built, 60);
    EXPECT_LE(longScript.sizeHint().height(), VoiceScriptEditor::kMaximumHeight);
    longScript.verticalScrollBar()->setValue(longScript.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(longScript.builtRows(), built);
    EXPECT_LT(longScript.builtRows(), 200);
}

// ---- the inspector's controls ------------------------------------------------------------------------

TEST(NewVoiceControls, ShowThePickerOnlyWithAVoiceOverAndSwitchThroughTheEditor) {
    application();
    Package package;
    auto editor = std::make_unique<EditorHarness>(package.project());
    NewVoiceController controller(**editor, std::make_shared<ScriptedVoice>());

    NewVoiceControls plain(controller, std::nullopt);
    EXPECT_FALSE(plain.narrationPicker()->isVisibleTo(&plain));
    EXPECT_EQ(plain.openButton()->text(), "New voice…");
    EXPECT_EQ(plain.summary()->text(), "Hindi to English, or clearer English, in your voice or a stock voice.");

    VoiceOver voiceOver;
    voiceOver.mode = VoiceMode::polishEnglish;
    voiceOver.voiceName = "Aria";
    voiceOver.isActive = false;
    (*editor)->applyNewVoice(voiceOver);
    const std::size_t steps = (*editor)->undoStack().undoCount();
    NewVoiceControls controls(controller, voiceOver);
    EXPECT_TRUE(controls.narrationPicker()->isVisibleTo(&controls));
    EXPECT_TRUE(controls.originalSegment()->isChecked());
    EXPECT_EQ(controls.summary()->text(), "Polish my English · Aria");

    controls.originalSegment()->click();   // already so
    EXPECT_EQ((*editor)->undoStack().undoCount(), steps);
    controls.newVoiceSegment()->click();
    EXPECT_TRUE((*editor)->project().voiceOver->isActive);
    EXPECT_EQ((*editor)->undoStack().undoCount(), steps + 1);
    // It shows what the host passes.
    EXPECT_TRUE(controls.originalSegment()->isChecked());
    controls.setVoiceOver((*editor)->project().voiceOver);
    EXPECT_TRUE(controls.newVoiceSegment()->isChecked());

    // The button opens the sheet over the window.
    controls.show();
    controls.openButton()->click();
    ASSERT_TRUE(controls.sheet());
    EXPECT_TRUE(controls.sheet()->isVisible());
    EXPECT_EQ(controls.sheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(controls.sheet()->width(), NewVoiceSheet::kWidth);
    controls.sheet()->closeButton()->click();
    ASSERT_TRUE(waitFor([&] { return !controls.sheet(); }));

    // Without the editor, picking does nothing.
    editor.reset();
    controls.originalSegment()->click();
    EXPECT_EQ(controller.editor(), nullptr);
}

}  // namespace new_voice_views_tests
}  // namespace vorlane

#include "NewVoiceViewsTests.moc"
