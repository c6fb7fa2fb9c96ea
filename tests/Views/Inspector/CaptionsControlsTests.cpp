#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/Editor/CaptionsController.h"
#include "Views/Inspector/CaptionSection.h"
#include "Views/Inspector/CaptionTextEditor.h"
#include "Views/Inspector/CaptionsControls.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "Views/Inspector/ViewPictures.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorlane {
namespace {

using testsupport::EditorHarness;
using Phase = CaptionsController::Phase;

QApplication& application() {
    static QApplication* const app = [] {
        static int argc = 1;
        static char name[] = "inspector_views_tests";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        DesignTheme::install(*made);
        return made;
    }();
    return *app;
}

// Lets one waiting call through each time the test opens it (an opening before anyone waits is
// kept): a stand-in for a service that takes its time.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() {
        ++m_permits;
        emit opened();
    }
    QCoro::Task<void> pass() {
        while (m_permits == 0) co_await qCoro(this, &Gate::opened);
        --m_permits;
    }
signals:
    void opened();

private:
    int m_permits = 0;
};

// The voice service as the tests script it: transcription and each rewrite wait at a gate.
class ScriptedService : public VoiceService {
public:
    Gate transcribed, rewritten;
    int rewrites = 0;
    std::vector<ScribeWord> words{{"Namaste", 0.2, 0.6, "word"}, {"dosto.", 0.6, 1.0, "word"}};

    QCoro::Task<Outcome<std::vector<ScribeWord>>> transcribe(std::filesystem::path, VoiceMode, std::stop_token) override {
        auto wait = transcribed.pass();
        co_await wait;
        std::vector<ScribeWord> copy = words;
        co_return copy;
    }
    QCoro::Task<Outcome<std::vector<std::string>>> rewriteCaptions(std::vector<std::string> lines, CaptionRewrite mode,
                                                                   std::stop_token) override {
        ++rewrites;
        auto wait = rewritten.pass();
        co_await wait;
        for (std::string& line : lines) line = (mode == CaptionRewrite::hinglish ? "HI " : "EN ") + line;
        co_return lines;
    }
    QCoro::Task<Outcome<std::vector<StockVoice>>> voices(std::stop_token) override { co_return Cancelled{}; }
    QCoro::Task<Outcome<std::vector<std::string>>> rewrite(std::vector<std::string>, VoiceMode, std::stop_token) override {
        co_return Cancelled{};
    }
    QCoro::Task<Outcome<VoiceJob>> startJob(VoiceChoice, double, bool, std::stop_token) override { co_return Cancelled{}; }
    QCoro::Task<Outcome<VoiceDone>> uploadSample(std::filesystem::path, VoiceJob, std::stop_token) override {
        co_return Cancelled{};
    }
    QCoro::Task<Outcome<QByteArray>> speak(VoiceLine, std::optional<std::string>, std::optional<std::string>, VoiceJob,
                                           std::stop_token) override {
        co_return Cancelled{};
    }
    QCoro::Task<void> finish(VoiceJob, std::stop_token) override { co_return; }
};

const std::filesystem::path& microphone() {
    static TemporaryFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder.path() / "microphone.m4a";
        testsupport::makeNarration(path, "Namaste dosto.", 0.2);
        return path;
    }();
    return file;
}

VorlaneProject project(bool withMicrophone, std::optional<CaptionTrack> track) {
    Timeline timeline({}, 10);
    if (track) timeline.appendTrack(AnySegmentTrack::captions(*track));
    VorlaneProject made = testsupport::sampleProject(std::move(timeline));
    if (withMicrophone) made.media.micAudioURL = microphone();
    return made;
}

CaptionTrack trackOf(std::size_t count, CaptionLanguage language = CaptionLanguage::hinglish, bool visible = true) {
    std::vector<CaptionSegment> segments;
    for (std::size_t i = 0; i < count; ++i)
        segments.push_back(CaptionSegment{Uuid::random(), double(i), double(i) + 0.8, "Line " + std::to_string(i), "Line"});
    return CaptionTrack::make(Uuid::random(), "Captions", visible, language, std::move(segments));
}

bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    return QTest::qWaitFor(condition, milliseconds);
}

using testsupport::picture;
using testsupport::pixelsNear;

struct Shown {
    bool progress, make, track, failure;
    bool operator==(const Shown&) const = default;
};
Shown shown(const CaptionsControls& view) {
    return {view.progressGroup()->isVisible(), view.makeGroup()->isVisible(), view.trackGroup()->isVisible(),
            view.failureGroup()->isVisible()};
}

TEST(CaptionsControls, MakingCaptionsShowsProgressThenTheTrackControls) {
    application();
    EditorHarness editor(project(true, std::nullopt));
    auto service = std::make_shared<ScriptedService>();
    CaptionsController captions(*editor, service);
    CaptionsControls view(captions, std::nullopt);
    view.resize(280, 10);
    view.show();

    EXPECT_EQ(shown(view), (Shown{false, true, false, false}));
    QImage idle = picture(view, "captions-idle-no-track");
    EXPECT_GT(pixelsNear(idle, view, *view.makeButton(), DesignColors::studioAction(), 12), 200);   // the prominent plate

    QTest::mouseClick(view.makeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return captions.state().phase == Phase::listening; }));
    EXPECT_EQ(shown(view), (Shown{true, false, false, false}));
    EXPECT_EQ(view.progressLabel()->text(), "Listening…");
    picture(view, "captions-listening");

    service->transcribed.open();
    ASSERT_TRUE(waitFor([&] { return captions.state().phase == Phase::writing; }));
    EXPECT_EQ(view.progressLabel()->text(), "Writing captions…");
    picture(view, "captions-writing");

    service->rewritten.open();   // Hinglish
    ASSERT_TRUE(waitFor([&] { return service->rewrites == 2; }));
    service->rewritten.open();   // English
    ASSERT_TRUE(waitFor([&] { return captions.state().phase == Phase::idle; }));
    // The inspector builds the view again with the timeline's new track.
    view.setTrack(*editor->project().timeline.captionTrack());
    EXPECT_EQ(shown(view), (Shown{false, false, true, false}));
    EXPECT_EQ(view.countLabel()->text(), "1 caption. Click one on the timeline to edit its text.");
    EXPECT_TRUE(view.languageButton(CaptionLanguage::hinglish)->isChecked());
    EXPECT_TRUE(view.visibilityToggle()->isChecked());
    const QImage made = picture(view, "captions-idle-with-track");
    EXPECT_GT(pixelsNear(made, view, *view.countLabel(), DesignColors::studioSecondary(), 20), 20);
}

TEST(CaptionsControls, EachStateShowsItsGroupsAndAFailureComesWithTheMakeControls) {
    application();
    for (const bool withTrack : {false, true}) {
        SCOPED_TRACE(withTrack ? "with a track" : "without a track");
        std::optional<CaptionTrack> track;
        if (withTrack) track = trackOf(12, CaptionLanguage::english, false);
        EditorHarness editor(project(false, track));   // no microphone: making fails at once
        CaptionsController captions(*editor, std::make_shared<ScriptedService>());
        CaptionsControls view(captions, track);
        view.resize(280, 10);
        view.show();
        captions.make();
        ASSERT_EQ(captions.state(), CaptionsController::State::failed("Record with a microphone to make captions."));
        EXPECT_EQ(shown(view), (Shown{false, !withTrack, withTrack, true}));
        EXPECT_EQ(view.failureLabel()->text(), "Record with a microphone to make captions.");
        EXPECT_EQ(view.failureLabel()->textFormat(), Qt::PlainText);
        const QImage image = picture(view, withTrack ? "captions-failed-with-track" : "captions-failed-no-track");
        EXPECT_GT(pixelsNear(image, view, *view.failureGroup(), DesignColors::warning(), 30), 40);   // orange text and mark
        if (withTrack) {
            EXPECT_TRUE(view.languageButton(CaptionLanguage::english)->isChecked());
            EXPECT_FALSE(view.languageButton(CaptionLanguage::hinglish)->isChecked());
            EXPECT_FALSE(view.visibilityToggle()->isChecked());
            EXPECT_EQ(view.countLabel()->text(), "12 captions. Click one on the timeline to edit its text.");
        }
        // "Try again" starts making again (and fails again the same way).
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        EXPECT_EQ(captions.state().phase, Phase::failed);
    }
}

TEST(CaptionsControls, CountNotesSayCaptionOrCaptions) {
    EXPECT_EQ(CaptionsControls::countNote(0), "0 captions. Click one on the timeline to edit its text.");
    EXPECT_EQ(CaptionsControls::countNote(1), "1 caption. Click one on the timeline to edit its text.");
    EXPECT_EQ(CaptionsControls::countNote(12), "12 captions. Click one on the timeline to edit its text.");
    EXPECT_EQ(CaptionsControls::countNote(1234), "1234 captions. Click one on the timeline to edit its text.");
}

TEST(CaptionsControls, LanguageAndVisibilityGoThroughTheControllerOnlyWhenTheyChange) {
    application();
    const CaptionTrack track = trackOf(2);
    EditorHarness editor(project(true, track));
    CaptionsController captions(*editor, std::make_shared<ScriptedService>());
    CaptionsControls view(captions, track);
    view.show();

    QTest::mouseClick(view.languageButton(CaptionLanguage::hinglish), Qt::LeftButton);   // already shown
    EXPECT_EQ(editor->undoStack().undoCount(), 0u);
    QTest::mouseClick(view.languageButton(CaptionLanguage::english), Qt::LeftButton);
    EXPECT_EQ(editor->project().timeline.captionTrack()->language, CaptionLanguage::english);
    QTest::mouseClick(view.visibilityToggle(), Qt::LeftButton);
    EXPECT_FALSE(editor->project().timeline.captionTrack()->isEnabled);
    EXPECT_EQ(editor->undoStack().undoCount(), 2u);
}

TEST(CaptionsControls, MakingAgainAsksFirst) {
    application();
    const CaptionTrack track = trackOf(3);
    EditorHarness editor(project(true, track));
    auto service = std::make_shared<ScriptedService>();
    CaptionsController captions(*editor, service);
    CaptionsControls view(captions, track);
    view.show();

    QTest::mouseClick(view.remakeButton(), Qt::LeftButton);
    QMessageBox* confirm = view.remakeConfirmation();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Replace all captions?");
    EXPECT_EQ(confirm->informativeText(), "You can undo this.");
    QAbstractButton* cancel = nullptr;
    QAbstractButton* again = nullptr;
    for (QAbstractButton* button : confirm->buttons()) {
        if (button->text() == "Cancel") cancel = button;
        if (button->text() == "Make again") again = button;
    }
    ASSERT_TRUE(cancel && again);
    picture(*confirm, "captions-confirm-remake");
    cancel->click();
    ASSERT_TRUE(waitFor([&] { return !view.remakeConfirmation(); }));
    EXPECT_EQ(captions.state().phase, Phase::idle);
    EXPECT_EQ(*editor->project().timeline.captionTrack(), track);

    QTest::mouseClick(view.remakeButton(), Qt::LeftButton);
    ASSERT_TRUE(view.remakeConfirmation());
    for (QAbstractButton* button : view.remakeConfirmation()->buttons())
        if (button->text() == "Make again") button->click();
    ASSERT_TRUE(waitFor([&] { return captions.state().phase == Phase::listening; }));
    EXPECT_TRUE(view.progressGroup()->isVisible());
}

// ---- the caption's text fields -----------------------------------------------------------------

struct Commits {
    std::vector<std::pair<std::string, std::string>> received;
    CaptionTextEditor::Commit sink() {
        return [this](const std::string& h, const std::string& e) { received.emplace_back(h, e); };
    }
};

TEST(CaptionTextEditor, CommitsOnReturnWhenTheFocusLeavesBothFieldsAndWhenItGoes) {
    application();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    Commits commits;
    auto* editor = new CaptionTextEditor(CaptionSegment{Uuid::random(), 1, 2, "Namaste", "Hello"}, commits.sink(), &window);
    auto* elsewhere = new QLineEdit(&window);
    layout->addWidget(editor);
    layout->addWidget(elsewhere);
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(editor->hinglishField()->text(), "Namaste");
    EXPECT_EQ(editor->englishField()->text(), "Hello");
    picture(window, "caption-text-editor");

    editor->hinglishField()->setFocus();
    QTest::keyClicks(editor->hinglishField(), " ji");
    EXPECT_TRUE(commits.received.empty());   // typing alone hands nothing over
    QTest::keyClick(editor->hinglishField(), Qt::Key_Return);
    ASSERT_EQ(commits.received.size(), 1u);
    EXPECT_EQ(commits.received.back(), (std::pair<std::string, std::string>{"Namaste ji", "Hello"}));
    EXPECT_EQ(editor->hinglishField()->text(), "Namaste ji");   // Return adds no line

    editor->englishField()->setFocus();   // between the two fields: no commit
    QApplication::processEvents();
    EXPECT_EQ(commits.received.size(), 1u);
    EXPECT_TRUE(editor->isFocused());
    QTest::keyClicks(editor->englishField(), "!");

    elsewhere->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(commits.received.size(), 2u);
    EXPECT_EQ(commits.received.back(), (std::pair<std::string, std::string>{"Namaste ji", "Hello!"}));

    editor->hide();
    EXPECT_EQ(commits.received.size(), 3u);
    delete editor;
    EXPECT_EQ(commits.received.size(), 4u);
    EXPECT_EQ(commits.received.back(), (std::pair<std::string, std::string>{"Namaste ji", "Hello!"}));
}

TEST(CaptionTextEditor, FieldsGrowFromOneToThreeLines) {
    application();
    Commits commits;
    CaptionTextEditor editor(CaptionSegment{Uuid::random(), 1, 2, "Short", ""}, commits.sink());
    editor.resize(220, 200);
    editor.show();
    QApplication::processEvents();
    CaptionTextField& field = *editor.hinglishField();
    EXPECT_EQ(field.shownLines(), 1);
    const int oneLine = field.height();
    field.setText(QString("A caption long enough to wrap onto a second line here"));
    QApplication::processEvents();
    EXPECT_EQ(field.shownLines(), 2);
    EXPECT_GT(field.height(), oneLine);
    field.setText(QString(QString("word ").repeated(80)));
    QApplication::processEvents();
    EXPECT_EQ(field.shownLines(), 3);
    picture(editor, "caption-text-editor-three-lines");
}

TEST(CaptionSection, EditsTheSelectedCaptionThroughTheControllerAndShowsNothingForAMissingOne) {
    application();
    const CaptionTrack track = trackOf(2);
    EditorHarness editor(project(true, track));
    CaptionsController captions(*editor, std::make_shared<ScriptedService>());
    const Uuid first = track.segments[0].id, second = track.segments[1].id;

    EXPECT_FALSE(makeCaptionSection(Timeline({}, 10), first, &captions));
    EXPECT_FALSE(makeCaptionSection(editor->project().timeline, Uuid::random(), &captions));

    // Selecting another caption while typing: the first keeps what was typed.
    QWidget inspector;
    auto* layout = new QVBoxLayout(&inspector);
    CaptionTextEditor* section = makeCaptionSection(editor->project().timeline, first, &captions, &inspector);
    ASSERT_TRUE(section);
    layout->addWidget(section);
    inspector.show();
    QApplication::processEvents();
    section->englishField()->setText("Typed, not yet submitted");
    delete section;
    section = makeCaptionSection(editor->project().timeline, second, &captions, &inspector);
    ASSERT_TRUE(section);
    layout->addWidget(section);
    QApplication::processEvents();
    EXPECT_EQ(editor->project().timeline.captionTrack()->segments[0].english, "Typed, not yet submitted");
    EXPECT_EQ(section->englishField()->text(), "Line");
    EXPECT_EQ(editor->undoStack().undoCount(), 1u);

    // A commit after the controller went changes nothing and does not crash.
    auto gone = std::make_unique<CaptionsController>(*editor, std::make_shared<ScriptedService>());
    CaptionTextEditor* orphan = makeCaptionSection(editor->project().timeline, second, gone.get(), &inspector);
    layout->addWidget(orphan);
    QApplication::processEvents();
    gone.reset();
    orphan->commit();
}

}  // namespace
}  // namespace vorlane

#include "CaptionsControlsTests.moc"
