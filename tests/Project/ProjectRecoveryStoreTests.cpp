#include "Project/Managers/ProjectRecoveryStore.h"

#include "Core/Json.h"
#include "Project/Managers/PackageManager.h"
#include "PackageFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

struct RecoveryStoreTest : testing::Test {
    TemporaryFolder temporary;
    fs::path projects = temporary.path() / "Projects";
    TakeSources sources{temporary.path() / "sources"};
    ProjectRecoveryStore store{temporary.path() / "data" / "quillmere" / "Recovery", PackageManager::shared()};
    SavedTakePackage saved;

    void SetUp() override {
        fs::create_directories(projects);
        saved = makeSavedTakePackage(projects, sources);
    }
    ProjectRecoveryStore::Draft draft(int64_t revision, Timestamp savedAt = currentTimestamp()) const {
        return {saved.project, saved.info.packageURL, revision, savedAt};
    }
};

std::vector<std::string> fileNames(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    return out;
}

}  // namespace

TEST_F(RecoveryStoreTest, NothingStoredYet) {
    EXPECT_EQ(store.latestRevision(saved.project.id), 0);
    const auto listing = store.drafts();
    EXPECT_TRUE(listing.drafts.empty());
    EXPECT_TRUE(listing.unreadable.empty());
    EXPECT_FALSE(fs::exists(store.directory()));
    EXPECT_NO_THROW(store.discard(saved.project.id));
}

TEST_F(RecoveryStoreTest, ADraftIsOneCompactFilePerProjectAndReadsBack) {
    const auto savedAt = *parseIsoDate("2025-03-01T09:30:05Z");
    store.write(draft(3, savedAt));
    const fs::path file = store.directory() / (saved.project.id.toString() + ".json");
    EXPECT_EQ(store.draftFile(saved.project.id), file);
    const std::string text = readText(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json stored = Json::parse(text);
    EXPECT_EQ(stored["savedAt"], "2025-03-01T09:30:05Z");
    EXPECT_EQ(stored["packageURL"], "file://" + saved.info.packageURL.string() + "/");
    EXPECT_EQ(stored["project"], toJson(saved.project));
    EXPECT_EQ(fs::status(store.directory()).permissions() & fs::perms::all, fs::perms::owner_all);

    EXPECT_EQ(store.latestRevision(saved.project.id), 3);
    const auto listing = store.drafts();
    ASSERT_EQ(listing.drafts.size(), 1u);
    EXPECT_EQ(listing.drafts[0].revision, 3);
    EXPECT_EQ(listing.drafts[0].savedAt, savedAt);
    EXPECT_EQ(listing.drafts[0].packageURL, saved.info.packageURL);
    EXPECT_EQ(toJson(listing.drafts[0].project), toJson(saved.project));

    store.discard(saved.project.id);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecoveryStoreTest, TheDraftTextIsTheCompactDocumentAndANonFiniteNumberFails) {
    ProjectRecoveryStore::Draft draft = this->draft(7, *parseIsoDate("2025-03-01T09:30:05Z"));
    CameraTrack camera{Uuid::random(), "Path", true, {}};
    std::vector<TimedTransform> path;
    for (int i = 0; i < 20; ++i) path.push_back({i / 60.0, {1.5 + i / 7.0, {0.5, i / 3.0}}});
    camera.segments.push_back({Uuid::random(), 0, 1, CameraSegmentKind::continuous(path)});
    draft.project.timeline.appendTrack(AnySegmentTrack::camera(camera));
    const auto document = [&] {
        return Json{{"project", toJson(draft.project)},
                    {"packageURL", "file://" + draft.packageURL.string() + "/"},
                    {"revision", draft.revision},
                    {"savedAt", "2025-03-01T09:30:05Z"}};
    };
    EXPECT_EQ(ProjectRecoveryStore::encode(draft), json::dumpCompact(document()));

    path[4].transform.zoom = INFINITY;
    camera.segments[0].kind = CameraSegmentKind::continuous(path);
    draft.project.timeline.replaceTrack(draft.project.timeline.trackCount() - 1, AnySegmentTrack::camera(camera));
    EXPECT_THROW(
        {
            try {
                ProjectRecoveryStore::encode(draft);
            } catch (const JsonError& error) {
                EXPECT_THAT(error.path(), testing::HasSubstr("transforms[4].transform.zoom"));
                throw;
            }
        },
        JsonError);
}

TEST_F(RecoveryStoreTest, AnOlderRevisionNeverReplacesANewerOne) {
    store.write(draft(9, *parseIsoDate("2025-03-01T09:00:00Z")));
    const std::string newer = readText(store.draftFile(saved.project.id));

    store.write(draft(7, *parseIsoDate("2025-03-01T10:00:00Z")));   // no error, nothing written
    EXPECT_EQ(readText(store.draftFile(saved.project.id)), newer);

    store.write(draft(9, *parseIsoDate("2025-03-01T11:00:00Z")));   // an equal revision replaces it
    EXPECT_EQ(store.drafts().drafts.at(0).savedAt, *parseIsoDate("2025-03-01T11:00:00Z"));
}

TEST_F(RecoveryStoreTest, ANewDraftMustPassThePackageCheck) {
    auto bad = draft(1);
    bad.project.media.micAudioRelativePath = "../../elsewhere.m4a";
    EXPECT_THROW(store.write(bad), PackageManagerError);
    EXPECT_FALSE(fs::exists(store.draftFile(saved.project.id)));
}

TEST_F(RecoveryStoreTest, BadFilesAreReportedOnTheirOwnAndOthersStillShow) {
    const auto other = makeSavedTakePackage(projects, sources, "Other");
    store.write(draft(2, *parseIsoDate("2025-03-01T09:00:00Z")));
    store.write({other.project, other.info.packageURL, 5, *parseIsoDate("2025-03-02T09:00:00Z")});
    const auto deleted = makeSavedTakePackage(projects, sources, "Deleted");
    store.write({deleted.project, deleted.info.packageURL, 1, currentTimestamp()});
    fs::remove_all(deleted.info.packageURL);   // its streams are gone: the draft fails its check

    writeText(store.directory() / "garbage.json", "{not json");
    writeText(store.directory() / "notes.txt", "ignored");
    writeText(store.directory() / "UPPER.JSON", "ignored: the extension is exactly json");
    writeText(store.directory() / ".in-progress.json", "ignored: hidden");

    const auto listing = store.drafts();
    ASSERT_EQ(listing.drafts.size(), 2u);
    EXPECT_EQ(listing.drafts[0].id(), other.project.id);   // newest first
    EXPECT_EQ(listing.drafts[1].id(), saved.project.id);
    ASSERT_EQ(listing.unreadable.size(), 2u);
    std::vector<std::string> unreadableNames;
    for (const auto& entry : listing.unreadable) {
        unreadableNames.push_back(entry.fileName);
        EXPECT_FALSE(entry.userDescription.empty());
        if (entry.fileName == "garbage.json") EXPECT_FALSE(entry.projectID);
        else EXPECT_EQ(entry.projectID, deleted.project.id);
    }
    EXPECT_THAT(unreadableNames, UnorderedElementsAre("garbage.json", deleted.project.id.toString() + ".json"));

    store.discardUnreadable("garbage.json");
    store.discard(deleted.project.id);
    EXPECT_TRUE(store.drafts().unreadable.empty());
    EXPECT_THROW(store.discardUnreadable("../escape.json"), FileAccessError);
}

TEST_F(RecoveryStoreTest, AStoredDraftThatCannotBeReadIsMovedAsideBeforeTheNextWrite) {
    store.write(draft(4));
    Json stored = Json::parse(readText(store.draftFile(saved.project.id)));
    stored["project"]["version"] = 4;
    const std::string older = stored.dump();
    writeText(store.draftFile(saved.project.id), older);

    EXPECT_THROW(store.latestRevision(saved.project.id), RecoveryDraftError);
    const auto listing = store.drafts();
    ASSERT_EQ(listing.unreadable.size(), 1u);
    EXPECT_EQ(listing.unreadable[0].userDescription,
              "The file \u201C" + saved.project.id.toString() +
                  ".json\u201D couldn\u2019t be opened because it isn\u2019t in the correct format.");

    store.write(draft(1));   // not blocked, whatever the stored revision said
    EXPECT_EQ(store.latestRevision(saved.project.id), 1);
    const std::string aside = saved.project.id.toString() + ".json.unreadable";
    EXPECT_EQ(readText(store.directory() / aside), older);
    EXPECT_THAT(fileNames(store.directory()),
                UnorderedElementsAre(saved.project.id.toString() + ".json", aside));
    EXPECT_EQ(store.drafts().drafts.size(), 1u);
}

TEST_F(RecoveryStoreTest, SaveGuardKeepsOneSaveAtATimeAndDiscardsOnlyACleanSave) {
    ProjectSaveGuard guard;
    guard.raiseRevision(3);
    guard.raiseRevision(2);
    EXPECT_EQ(guard.revision(), 3);
    {
        auto ticket = guard.beginSave();
        EXPECT_TRUE(guard.isSaving());
        try {
            guard.beginSave();
            ADD_FAILURE() << "a second save started";
        } catch (const ProjectSaveGuard::SaveError& error) {
            EXPECT_EQ(error.userDescription(), "A save is already in progress. Please wait for it to finish.");
        }
        EXPECT_TRUE(guard.isSaving());
    }
    EXPECT_FALSE(guard.isSaving());   // also when the save failed

    store.write(draft(guard.revision()));
    auto ticket = guard.beginSave();
    guard.noteEdit();   // the user edits while the save runs
    const SaveCompletion edited = completeSave(std::move(ticket), guard, store, saved.project.id);
    EXPECT_FALSE(edited.projectIsSaved);
    EXPECT_FALSE(guard.isSaving());
    EXPECT_TRUE(fs::exists(store.draftFile(saved.project.id)));

    const SaveCompletion clean = completeSave(guard.beginSave(), guard, store, saved.project.id);
    EXPECT_TRUE(clean.projectIsSaved);
    EXPECT_FALSE(clean.draftDiscardFailure);
    EXPECT_FALSE(fs::exists(store.draftFile(saved.project.id)));

    // The package was written: the save counts even when the draft cannot be removed.
    fs::create_directories(store.draftFile(saved.project.id) / "blocker");
    const SaveCompletion blocked = completeSave(guard.beginSave(), guard, store, saved.project.id);
    EXPECT_TRUE(blocked.projectIsSaved);
    EXPECT_TRUE(blocked.draftDiscardFailure);
    EXPECT_FALSE(guard.isSaving());
}
