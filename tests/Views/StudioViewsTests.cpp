#include "../App/AppFixtures.h"
#include "App/Studio/StudioContentModel.h"
#include "App/Studio/StudioProjectFlows.h"
#include "App/Studio/StudioViewModel.h"
#include "Project/Managers/ProjectManager.h"
#include "support/SamplePackage.h"
#include "Views/Studio/ContentView.h"
#include "Views/Studio/MainWelcomeView.h"
#include "Views/Studio/ReelSetupView.h"
#include "Views/Studio/StudioSidebar.h"

#include "support/WidgetApplication.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <fstream>
#include <sys/stat.h>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

namespace {

QMimeData* mimeOf(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

QUrl fileUrl(const Path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

// The studio's views over the real flows and a recent list in a temporary folder; the opening
// actions of the window are noted instead of run.
struct StudioHarness {
    AppHarness h;
    ProjectManager projects{h.defaults, PackageManager::shared()};
    StudioContentModel model{*h, h.defaults, {}};
    StudioProjectFlows flows{*h, projects, PackageManager::shared(), ProjectRecoveryStore(h.folder.path() / "Recovery", PackageManager::shared()),
                             model, "9.9"};
    StudioViewModel studio{&flows};
    std::vector<std::string> calls;
    std::optional<Path> picked;

    StudioSidebar::Actions sidebarActions() {
        StudioSidebar::Actions a;
        a.onNewRecording = [this] { calls.push_back("new"); };
        a.onStartReelRecording = [this] { calls.push_back("reel window"); };
        a.onOpenVideo = [this](Path file, std::optional<RenderSettings> settings) {
            calls.push_back("video " + file.filename().string() +
                            (settings ? (settings->canvasAspect == CanvasAspect::portrait ? " portrait" : " other") : ""));
        };
        a.onOpenProject = [this](Path package) { calls.push_back("project " + package.filename().string()); };
        return a;
    }
    studio::StudioPickers pickers() {
        studio::StudioPickers p;
        p.chooseVideo = p.chooseReelVideo = p.chooseProject = [this] { return picked; };
        return p;
    }
    // Two recent projects, packages made as a take leaves them, opened once each ("Second" first
    // in the list).
    void addRecents() {
        for (const char* name : {"First", "Second"}) {
            const auto sample = testsupport::makeSamplePackage(h.folder.path() / name, {.name = name});
            auto opened = runTask(projects.load(sample.info.packageURL));
            ASSERT_FALSE(opened.error);
        }
    }
};

}  // namespace

// The drop table: only the first item counts; local files only, by their real path; the extension
// in any case decides; a package must be a folder and a video a regular file.
TEST(WelcomeDrop, WhatEachDropOpens) {
    testsupport::widgetApplication();
    TemporaryFolder folder;
    const Path d = folder.path();
    for (const char* name : {"a.mov", "b.mp4", "c.m4v", "d.mpeg4", "CLIP.MOV", "e.txt", "noext", "file.vorlane"})
        std::ofstream(d / name) << "x";
    fs::create_directories(d / "Demo.vorlane");
    fs::create_directories(d / "Upper.VORLANE");
    fs::create_directories(d / "folder.mov");
    fs::create_directories(d / "plain");
    ASSERT_EQ(::mkfifo((d / "pipe.mp4").c_str(), 0600), 0);
    fs::create_symlink(d / "a.mov", d / "link.mp4");

    using Kind = MainWelcomeView::DropOutcome::Kind;
    const QString notReadable = QString::fromLatin1(MainWelcomeView::kNotReadable);
    const QString unsupported = QString::fromLatin1(MainWelcomeView::kUnsupported);
    const struct {
        const char* name;
        QList<QUrl> urls;
        Kind kind;
        Path file;
        QString message;
    } cases[] = {
        {"mov", {fileUrl(d / "a.mov")}, Kind::openVideo, d / "a.mov", {}},
        {"mp4", {fileUrl(d / "b.mp4")}, Kind::openVideo, d / "b.mp4", {}},
        {"m4v", {fileUrl(d / "c.m4v")}, Kind::openVideo, d / "c.m4v", {}},
        {"mpeg4", {fileUrl(d / "d.mpeg4")}, Kind::openVideo, d / "d.mpeg4", {}},
        {"capitals", {fileUrl(d / "CLIP.MOV")}, Kind::openVideo, d / "CLIP.MOV", {}},
        {"package", {fileUrl(d / "Demo.vorlane")}, Kind::openProject, d / "Demo.vorlane", {}},
        {"package in capitals", {fileUrl(d / "Upper.VORLANE")}, Kind::openProject, d / "Upper.VORLANE", {}},
        {"a link is taken by its target", {fileUrl(d / "link.mp4")}, Kind::openVideo, fs::canonical(d / "a.mov"), {}},
        {"two files: the first", {fileUrl(d / "b.mp4"), fileUrl(d / "Demo.vorlane")}, Kind::openVideo, d / "b.mp4", {}},
        {"text file", {fileUrl(d / "e.txt")}, Kind::refused, {}, unsupported},
        {"no extension", {fileUrl(d / "noext")}, Kind::refused, {}, unsupported},
        {"folder", {fileUrl(d / "plain")}, Kind::refused, {}, unsupported},
        {"folder named like a video", {fileUrl(d / "folder.mov")}, Kind::refused, {}, notReadable},
        {"package that is a file", {fileUrl(d / "file.vorlane")}, Kind::refused, {}, notReadable},
        {"fifo", {fileUrl(d / "pipe.mp4")}, Kind::refused, {}, notReadable},
        {"missing file", {fileUrl(d / "gone.mp4")}, Kind::refused, {}, notReadable},
        {"http", {QUrl(QStringLiteral("http://example.com/a.mp4"))}, Kind::refused, {}, notReadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> data(mimeOf(c.urls));
        const auto outcome = MainWelcomeView::decideDrop(*data);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, c.kind);
        if (c.kind != Kind::refused) {
            EXPECT_EQ(outcome->file, fs::canonical(c.file));
        }
        EXPECT_EQ(outcome->message, c.message);
    }
    QMimeData empty;
    EXPECT_FALSE(MainWelcomeView::decideDrop(empty)) << "no items: refused without a message";
}

// The welcome screen: its title follows the recent list; a drop opens or says why not; the outline
// shows only while a file drag hovers.
TEST(WelcomeView, TitleDropAndOutline) {
    StudioHarness s;
    MainWelcomeView::Actions actions;
    actions.onOpenVideo = [&](Path file) { s.calls.push_back("video " + file.filename().string()); };
    actions.onOpenProject = [&](Path file) { s.calls.push_back("project " + file.filename().string()); };
    MainWelcomeView view(&s.studio, {}, actions);
    view.resize(900, 700);
    view.show();
    EXPECT_EQ(view.title()->text(), QStringLiteral("Make your first recording"));
    s.addRecents();
    EXPECT_EQ(view.title()->text(), QStringLiteral("Pick a project or start a new recording"));
    EXPECT_GE(view.minimumWidth(), 780);
    EXPECT_GE(view.minimumHeight(), 650);

    std::unique_ptr<QMimeData> text(mimeOf({fileUrl(s.h.folder.path() / "defaults.conf")}));
    EXPECT_TRUE(view.handleDrop(*text)) << "accepted, then refused in the alert";
    ASSERT_NE(view.importErrorAlert(), nullptr);
    EXPECT_EQ(view.importErrorAlert()->windowTitle(), QStringLiteral("Couldn\u2019t open this file"));
    view.importErrorAlert()->reject();
    drainEvents();
    EXPECT_EQ(view.importErrorAlert(), nullptr);
    EXPECT_TRUE(s.calls.empty());

    std::unique_ptr<QMimeData> file(mimeOf({fileUrl(s.h.folder.path() / "defaults.conf")}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, file.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.isDragging());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("dropOutline"))->isVisible());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isDragging());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("dropOutline"))->isVisible());
}

// The sidebar: the empty hint; the open row (path compared lexically normalised) is tinted, ignores
// clicks, cannot be removed and says ", open now"; other rows open their package.
TEST(StudioSidebar, RecentRowsAndTheOpenProject) {
    StudioHarness s;
    StudioSidebar sidebar(&s.studio, s.pickers(), s.sidebarActions(), {});
    sidebar.resize(StudioSidebar::kWidth, 700);
    sidebar.show();
    EXPECT_EQ(sidebar.width(), 220);
    EXPECT_TRUE(sidebar.emptyHint()->isVisible());
    EXPECT_TRUE(sidebar.projectRows().empty());

    s.addRecents();
    drainEvents();
    EXPECT_FALSE(sidebar.emptyHint()->isVisible());
    ASSERT_EQ(sidebar.projectRows().size(), 2u);
    const RecentProjectInfo second = s.projects.recentProjects().front();
    EXPECT_EQ(second.name, "Second");

    // The editor has "two/./x/../Second.vorlane/" open: the same package.
    s.h->navigation().openProject(OpenProject::withoutRecordedInput(
        testsupport::sampleProject(),
        second.packageURL.parent_path() / "." / "x" / ".." / second.packageURL.filename() / ""));
    drainEvents();
    std::vector<RecentProjectRow*> rows = sidebar.projectRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isOpenProject());
    EXPECT_FALSE(rows[1]->isOpenProject());
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Second, open now"));
    EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("First"));

    rows[0]->click();
    EXPECT_TRUE(s.calls.empty()) << "the open row ignores clicks";
    rows[1]->click();
    EXPECT_EQ(s.calls, std::vector<std::string>{"project First.vorlane"});

    std::unique_ptr<QMenu> openMenu(sidebar.makeContextMenu(rows[0]));
    ASSERT_EQ(openMenu->actions().size(), 3);
    EXPECT_EQ(openMenu->actions()[0]->text(), QStringLiteral("Rename\u2026"));
    EXPECT_FALSE(openMenu->actions()[2]->isEnabled());
    std::unique_ptr<QMenu> otherMenu(sidebar.makeContextMenu(rows[1]));
    EXPECT_TRUE(otherMenu->actions()[2]->isEnabled());
    otherMenu->actions()[2]->trigger();
    drainEvents();
    EXPECT_EQ(s.projects.recentProjects().size(), 1u);
    EXPECT_TRUE(fs::exists(s.h.folder.path() / "First" / "First.vorlane")) << "the package stays on disk";
}

// Renaming from the sidebar: a project that is not open is renamed in its "project.json"; blank
// changes nothing; a package that cannot be read says so in its own alert.
TEST(StudioSidebar, RenameWritesThePackageOrSaysWhy) {
    StudioHarness s;
    s.addRecents();
    StudioSidebar sidebar(&s.studio, s.pickers(), s.sidebarActions(), {});
    sidebar.show();
    const RecentProjectInfo first = s.projects.recentProjects().back();

    const auto rename = [&](const RecentProjectInfo& entry, const QString& name) {
        sidebar.beginRename(entry);
        ASSERT_NE(sidebar.renameAlert(), nullptr);
        auto* field = sidebar.renameAlert()->findChild<QLineEdit*>(QStringLiteral("renameField"));
        EXPECT_EQ(field->text(), QString::fromStdString(entry.name));
        field->setText(name);
        sidebar.renameAlert()->findChild<QPushButton*>(QStringLiteral("renameButton"))->click();
        ASSERT_TRUE(runUntil([&] { return sidebar.renameAlert() == nullptr; }));
        drainEvents();
    };
    rename(first, QStringLiteral("  Launch demo  "));
    ASSERT_TRUE(runUntil([&] { return s.projects.recentProjects().back().name == "Launch demo"; }));
    EXPECT_EQ(PackageManager::shared().load(first.packageURL).name, "Launch demo");
    rename(s.projects.recentProjects().back(), QStringLiteral("   "));
    drainEvents();
    EXPECT_EQ(PackageManager::shared().load(first.packageURL).name, "Launch demo");
    EXPECT_EQ(sidebar.renameErrorAlert(), nullptr);

    fs::remove(first.packageURL / "project.json");
    rename(s.projects.recentProjects().back(), QStringLiteral("Other"));
    ASSERT_TRUE(runUntil([&] { return sidebar.renameErrorAlert() != nullptr; }));
    EXPECT_EQ(sidebar.renameErrorAlert()->windowTitle(), QStringLiteral("Couldn\u2019t rename this project"));
}

// The reel sheet: Return chooses a video (handed on once, the sheet closes, then the import runs
// with the portrait settings); Escape cancels and runs nothing; the window choice opens the reel
// capture; mirroring has no program here and says so each time.
TEST(ReelSetup, ChoicesRunOnceAfterTheSheetCloses) {
    StudioHarness s;
    StudioSidebar sidebar(&s.studio, s.pickers(), s.sidebarActions(), QStringLiteral("http://example.com/req"));
    sidebar.show();

    s.picked = s.h.folder.path() / "phone.mov";
    sidebar.actionRow(2)->click();
    ASSERT_NE(sidebar.reelSetup(), nullptr);
    EXPECT_EQ(sidebar.reelSetup()->width(), 560);
    EXPECT_FALSE(sidebar.reelSetup()->requirementsLink()->isEnabled()) << "only https opens";
    QTest::keyClick(sidebar.reelSetup(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return sidebar.reelSetup() == nullptr && !s.calls.empty(); }));
    drainEvents();
    EXPECT_EQ(s.calls, std::vector<std::string>{"video phone.mov portrait"});

    s.calls.clear();
    sidebar.showReelSetup();
    QTest::keyClick(sidebar.reelSetup(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return sidebar.reelSetup() == nullptr; }));
    drainEvents();
    EXPECT_TRUE(s.calls.empty());

    sidebar.showReelSetup();
    ReelSetupView* sheet = sidebar.reelSetup();
    for (int attempt = 0; attempt < 2; ++attempt) {
        sheet->openMirroringButton()->click();
        ASSERT_NE(sheet->mirroringAlert(), nullptr);
        EXPECT_EQ(sheet->mirroringAlert()->windowTitle(), QStringLiteral("Couldn\u2019t open iPhone Mirroring"));
        sheet->mirroringAlert()->reject();
        drainEvents();
        EXPECT_EQ(sheet->mirroringAlert(), nullptr);
    }
    sheet->chooseWindowButton()->click();
    ASSERT_TRUE(runUntil([&] { return sidebar.reelSetup() == nullptr; }));
    drainEvents();
    EXPECT_EQ(s.calls, std::vector<std::string>{"reel window"});

    // The sidebar's own "Import video" passes no settings.
    s.calls.clear();
    sidebar.actionRow(0)->click();
    EXPECT_EQ(s.calls, std::vector<std::string>{"video phone.mov"});
    EXPECT_TRUE(ReelSetupView::isOpenableRequirementsURL(QStringLiteral("https://support.example.com/x")));
    EXPECT_FALSE(ReelSetupView::isOpenableRequirementsURL(QStringLiteral("file:///etc/passwd")));
}

// The recovery sheet: 540 px, one row per draft and per unreadable draft, Discard removes its row,
// Escape is "Later" and keeps every draft.
TEST(RecoverySheet, RowsDiscardAndLater) {
    StudioHarness s;
    const ProjectRecoveryStore store(s.h.folder.path() / "Recovery", PackageManager::shared());
    const auto sample = testsupport::makeSamplePackage(s.h.folder.path() / "p", {.name = "Draft"});
    store.write({sample.project, sample.info.packageURL, 4, currentTimestamp()});
    std::ofstream(s.h.folder.path() / "Recovery" / (Uuid::random().toString() + ".json")) << "{";
    s.model.setFlows(s.flows.flows());
    StudioServices services;
    services.projects = &s.studio;
    ContentView view(s.model, services);
    view.resize(1280, 820);
    view.show();
    drainEvents();
    EXPECT_TRUE(view.recoveryBanner()->isVisible());

    s.model.reviewDrafts();
    QDialog* sheet = view.recoverySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 540);
    const auto rows = [&] { return sheet->findChildren<QWidget*>(QStringLiteral("recoveryRow")).size(); };
    drainEvents();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(sheet->findChildren<QAbstractButton*>(QStringLiteral("restore")).size(), 1) << "an unreadable draft can only be discarded";

    QWidget* unreadable = nullptr;
    for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("recoveryRow")))
        if (!row->findChild<QAbstractButton*>(QStringLiteral("restore"))) unreadable = row;
    ASSERT_NE(unreadable, nullptr);
    unreadable->findChild<QPushButton*>(QStringLiteral("discard"))->click();
    drainEvents();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(s.flows.recovery().unreadable.size(), 0u);

    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return view.recoverySheet() == nullptr; }));
    EXPECT_EQ(s.flows.recovery().drafts.size(), 1u);
    EXPECT_TRUE(view.recoveryBanner()->isVisible());
}
