#include "Project/Managers/PackageManager.h"

#include "Core/Json.h"
#include "Core/Utf8.h"
#include "Models/EventStreamRecords.h"
#include "Models/MousePositionInterpolator.h"
#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/EventStreamWriter.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Project/Managers/StoreFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectFileName = "project.json";
constexpr const char* kRecordingFolder = "recording";
constexpr const char* kMouseDataRelativePath = "recording/recording.mouse.json";
constexpr const char* kMetadataRelativePath = "recording/metadata.json";

// ---- characters ---------------------------------------------------------------------------------

// Unicode general category Cf (format characters).
bool isFormatCharacter(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& range : ranges)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isFormatCharacter(c); }

// ---- file-system steps --------------------------------------------------------------------------

// Path components without the empty piece a trailing slash leaves.
std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> out;
    for (const auto& piece : path) {
        const std::string text = piece.string();
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

// Links resolved in the part that exists; the rest appended as it stands.
std::optional<fs::path> resolveLinks(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return resolved;
}

bool itemExistsFollowingLinks(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string extensionOf(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension.size() > 1 ? extension.substr(1) : std::string{};
}

// A stored extension is safe when it is short and only ASCII letters and digits: anything else
// (a control character, a space, a path piece) could make a package that never reopens.
constexpr std::size_t kMaxExtensionLength = 8;

bool isSafeExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > kMaxExtensionLength) return false;
    return std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

fs::path reservePackageDirectory(const std::string& name, const fs::path& parent) {
    if (!PackagePaths::isValidPackageName(name)) throw PackageManagerError::invalidPackageName();
    if (!parent.is_absolute()) throw PackageManagerError::packageCreationFailed("Choose a local folder for the project.");
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) throw FileAccessError(parent, "create the folder", error.value());

    for (int n = 1;; ++n) {
        const std::string folderName = (n == 1 ? name : name + " (" + std::to_string(n) + ")") + ".vorlane";
        const fs::path candidate = parent / folderName;
        if (FileSystem::createFolder(candidate, 0755, "create the package folder")) {
            std::error_code ignored;   // the folder's mode, whatever the umask
            fs::permissions(candidate, fs::perms(0755), fs::perm_options::replace, ignored);
            return candidate;
        }
    }
}

template <class Contents> PackageInfo assemblePackage(const std::string& name, const fs::path& parent, Contents contents) {
    const fs::path package = reservePackageDirectory(name, parent);
    try {
        const fs::path recording = package / kRecordingFolder;
        if (!FileSystem::createFolder(recording, 0777, "create the folder"))
            throw FileAccessError(recording, "create the folder", EEXIST);
        return contents(package, recording);
    } catch (...) {
        std::error_code removal;
        fs::remove_all(package, removal);
        if (removal) Log::project().error("Failed to remove incomplete package: %s", removal.message());
        throw;
    }
}

std::string videoRelativePath(const fs::path& source) {
    const std::string extension = extensionOf(source);
    return extension.empty() ? "recording/recording" : "recording/recording." + extension;
}

std::string importedVideoRelativePath(const fs::path& source, const std::string& containerExtension) {
    const std::string own = extensionOf(source);
    const std::string& extension = isSafeExtension(own) ? own : containerExtension;
    return isSafeExtension(extension) ? "recording/recording." + extension : "recording/recording";
}

void copyInto(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    if (!fs::copy_file(source, destination, fs::copy_options::none, error) || error)
        throw FileAccessError(destination, "copy \"" + source.filename().string() + "\" to", error.value());
}

std::optional<std::string> copyAudio(const std::optional<fs::path>& source, const std::string& fileName,
                                     const fs::path& package) {
    if (!source) return std::nullopt;
    const std::string relative = std::string(kRecordingFolder) + "/" + fileName;
    copyInto(*source, package / relative);
    return relative;
}

bool isSoundCameraTiming(double startOffset, std::optional<double> duration) {
    if (!std::isfinite(startOffset) || startOffset < 0) return false;   // -0 compares equal to 0
    if (duration && (!std::isfinite(*duration) || *duration <= 0)) return false;
    return true;
}

PackageInfo packageInfo(const fs::path& package, std::string videoPath) {
    PackageInfo info;
    info.packageURL = package;
    info.projectJSONURL = package / kProjectFileName;
    info.videoURL = package / videoPath;
    info.mouseDataURL = package / kMouseDataRelativePath;
    info.videoRelativePath = std::move(videoPath);
    info.mouseDataRelativePath = kMouseDataRelativePath;
    return info;
}

// The required-file rule: inside the package, and the item itself (not a link) a readable regular file.
fs::path requiredRecordingFile(const std::string& storedPath, const fs::path& package) {
    const fs::path file = PackagePaths::containedURL(storedPath, package);
    if (!FileSystem::isReadableRegularFile(file))
        throw PackageManagerError::requiredRecordingFileUnavailable(storedPath);
    return file;
}

// Reads and decodes a stream only to prove it is whole; the records are dropped.
template <class Records>
void requireDecodable(const std::string& storedPath, const fs::path& package,
                      std::optional<EventStreamLoader::StreamLimit> limit = std::nullopt) {
    const fs::path file = requiredRecordingFile(storedPath, package);
    try {
        EventStreamLoader::readStream<Records>(file, limit);
    } catch (const std::exception&) {
        throw PackageManagerError::requiredRecordingFileUnavailable(storedPath);
    }
}

// Everything the package check asks but the decoding of the event streams: sound camera timing,
// every stored path inside the package and, with an interop block, a readable primary video and
// readable metadata and stream files.
void checkPackageLayout(const VorlaneProject& project, const fs::path& packageURL) {
    const MediaAsset& media = project.media;
    if (media.webcamRelativePath && !isSoundCameraTiming(media.webcamStartOffset, media.webcamDuration))
        throw PackageManagerError::invalidCameraTiming();

    const auto contain = [&](const std::string& path) { PackagePaths::containedURL(path, packageURL); };
    const auto containOptional = [&](const std::optional<std::string>& path) {
        if (path) contain(*path);
    };
    contain(kProjectFileName);
    contain(media.videoRelativePath);
    contain(media.mouseDataRelativePath);
    containOptional(media.micAudioRelativePath);
    containOptional(media.systemAudioRelativePath);
    containOptional(media.webcamRelativePath);
    if (project.voiceOver) contain(project.voiceOver->audioRelativePath);
    if (!project.interop) return;
    const InteropBlock& interop = *project.interop;
    contain(interop.primaryVideoPath);
    contain(interop.recordingMetadataPath);
    containOptional(interop.streams.mouseMoves);
    containOptional(interop.streams.mouseClicks);
    containOptional(interop.streams.keystrokes);
    containOptional(interop.streams.uiStates);

    requiredRecordingFile(interop.primaryVideoPath, packageURL);
    for (const std::string* path : {&interop.recordingMetadataPath,
                                    interop.streams.mouseMoves ? &*interop.streams.mouseMoves : nullptr,
                                    interop.streams.mouseClicks ? &*interop.streams.mouseClicks : nullptr,
                                    interop.streams.keystrokes ? &*interop.streams.keystrokes : nullptr,
                                    interop.streams.uiStates ? &*interop.streams.uiStates : nullptr})
        if (path) requiredRecordingFile(*path, packageURL);
}

// The stored path of the interop file the take loader failed on, as the package check names it.
std::string storedPathOf(const EventStreamLoadError& error, const InteropBlock& interop, const fs::path& packageURL) {
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(interop.recordingMetadataPath), interop.streams.mouseMoves,
          interop.streams.mouseClicks, interop.streams.keystrokes, interop.streams.uiStates}) {
        if (!path) continue;
        std::error_code ignored;
        if (error.file() == packageURL / *path || fs::equivalent(error.file(), packageURL / *path, ignored)) return *path;
    }
    return error.file().filename().string();
}

}  // namespace

// ---- paths and names ----------------------------------------------------------------------------

namespace PackagePaths {

bool containsControlCharacter(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (utf8::sequenceLength(text.substr(at)) == 0) return true;   // malformed
        if (isControlCharacter(utf8::next(text, at))) return true;
    }
    return false;
}

bool isValidPackageName(const std::string& name) {
    if (!VorlaneProject::cleanedName(name)) return false;   // nothing but white space
    if (name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos) return false;
    return !containsControlCharacter(name);
}

fs::path containedURL(const std::string& storedPath, const fs::path& packageURL) {
    const auto refuse = [&] { return PackageManagerError::unsafeProjectPath(storedPath); };
    if (!packageURL.is_absolute()) throw refuse();
    if (storedPath.empty() || storedPath.front() == '/' || storedPath.front() == '~') throw refuse();
    std::size_t start = 0;
    while (start <= storedPath.size()) {
        const std::size_t slash = std::min(storedPath.find('/', start), storedPath.size());
        if (storedPath.compare(start, slash - start, "..") == 0 && slash - start == 2) throw refuse();
        start = slash + 1;
    }
    if (containsControlCharacter(storedPath)) throw refuse();

    const auto root = resolveLinks(packageURL.lexically_normal());
    if (!root) throw refuse();
    const fs::path candidate = (*root / storedPath).lexically_normal();
    const auto resolved = resolveLinks(candidate);
    if (!resolved) throw refuse();

    const auto rootPieces = components(*root);
    const auto resolvedPieces = components(*resolved);
    if (resolvedPieces.size() <= rootPieces.size()) throw refuse();
    for (std::size_t i = 0; i < rootPieces.size(); ++i)
        if (resolvedPieces[i] != rootPieces[i]) throw refuse();
    return candidate;
}

}  // namespace PackagePaths

// ---- the manager --------------------------------------------------------------------------------

fs::path PackageManager::validatedMediaSource(const fs::path& source) {
    if (!source.is_absolute()) throw PackageManagerError::invalidMediaSource(source);
    std::error_code error;
    const fs::path resolved = fs::canonical(source, error);
    if (error) throw PackageManagerError::invalidMediaSource(source);
    // `resolved` holds no link any more, so the item itself is the file the link named.
    if (!FileSystem::isReadableRegularFile(resolved)) throw PackageManagerError::invalidMediaSource(source);
    return resolved;
}

PackageManager& PackageManager::shared() {
    static PackageManager manager;
    return manager;
}

PackageInfo PackageManager::createPackageV4(const TakePackageRequest& request) const {
    const FinishedTake& take = request.take;
    const fs::path videoURL = take.videoURL.value_or(fs::path());
    const fs::path video = validatedMediaSource(videoURL);
    const auto resolveOptional = [](const std::optional<fs::path>& source) -> std::optional<fs::path> {
        if (!source) return std::nullopt;
        return validatedMediaSource(*source);
    };
    const auto microphone = resolveOptional(take.micAudioURL);
    const auto systemAudio = resolveOptional(take.systemAudioURL);
    const auto camera = resolveOptional(take.webcamURL);
    if (camera && !isSoundCameraTiming(take.webcamStartOffset, take.webcamDuration))
        throw PackageManagerError::invalidCameraTiming();

    return assemblePackage(request.name, request.parentFolder, [&](const fs::path& package, const fs::path& recording) {
        PackageInfo info = packageInfo(package, videoRelativePath(videoURL));
        copyInto(video, info.videoURL);
        if (take.mouseRecording) {
            EventStreamWriter::write(*take.mouseRecording, recording, request.captureMeta,
                                     take.recordingStartDate.value_or(std::chrono::system_clock::now()),
                                     take.processTimeStartMs, request.appVersion);
            info.interop = InteropBlock::forRecording(info.videoRelativePath);
        }
        info.micAudioRelativePath = copyAudio(microphone, "recording_mic.m4a", package);
        info.systemAudioRelativePath = copyAudio(systemAudio, "recording_system.m4a", package);
        if (camera) {
            const std::string extension = extensionOf(*camera);
            info.webcamRelativePath =
                copyAudio(camera, "recording_camera." + (extension.empty() ? std::string("mp4") : extension), package);
        }
        info.webcamStartOffset = take.webcamStartOffset;
        info.webcamDuration = take.webcamDuration;
        return info;
    });
}

PackageInfo PackageManager::createPackageFromVideo(const std::string& name, const fs::path& videoURL,
                                                   const fs::path& parentFolder,
                                                   const std::string& containerExtension) const {
    const fs::path video = validatedMediaSource(videoURL);
    return assemblePackage(name, parentFolder, [&](const fs::path& package, const fs::path&) {
        PackageInfo info = packageInfo(package, importedVideoRelativePath(videoURL, containerExtension));
        copyInto(video, info.videoURL);
        return info;
    });
}

void PackageManager::validate(const VorlaneProject& project, const fs::path& packageURL,
                              const RecordedTake* take) const {
    checkPackageLayout(project, packageURL);
    // The take read from these files is the proof that they decode; they must only still be there.
    if (!project.interop || take) return;
    const InteropBlock& interop = *project.interop;
    const fs::path metadataFile = requiredRecordingFile(interop.recordingMetadataPath, packageURL);
    StrandRecordingMetadata metadata;
    try {
        metadata = EventStreamLoader::readStream<StrandRecordingMetadata>(metadataFile);
    } catch (const std::exception&) {
        throw PackageManagerError::requiredRecordingFileUnavailable(interop.recordingMetadataPath);
    }
    const double seconds = RecordedTakeLoader::takeSeconds(metadata, project.media.duration);
    using Kind = EventStreamLoader::StreamKind;
    const auto stream = [&]<class Records>(const std::optional<std::string>& path, Kind kind, Records*) {
        if (path) requireDecodable<Records>(*path, packageURL, EventStreamLoader::streamLimit(kind, seconds));
    };
    stream(interop.streams.mouseMoves, Kind::mouseMoves, static_cast<std::vector<EventStreamMovePoint>*>(nullptr));
    stream(interop.streams.mouseClicks, Kind::mouseClicks, static_cast<std::vector<StrandMouseClickEvent>*>(nullptr));
    stream(interop.streams.keystrokes, Kind::keystrokes, static_cast<std::vector<StrandKeystrokeEvent>*>(nullptr));
    stream(interop.streams.uiStates, Kind::uiStates, static_cast<std::vector<StrandUIStateEvent>*>(nullptr));
}

VorlaneProject PackageManager::decodeProjectFile(std::string_view text) {
    Json document = JsonReader::parseText(text);
    if (document.is_object()) {
        const auto version = document.find("version");
        if (version != document.end() && version->is_number_integer() && *version != VorlaneProject::kFormatVersion)
            throw PackageManagerError::unsupportedProjectVersion(version->get<int64_t>());
    }
    VorlaneProject project = readVorlaneProject(JsonReader(document));
    json::discard(document);
    if (project.version != VorlaneProject::kFormatVersion)
        throw PackageManagerError::unsupportedProjectVersion(project.version);
    return project;
}

VorlaneProject PackageManager::readProject(const fs::path& packageURL) const {
    const fs::path projectFile = [&] {
        try {
            return PackagePaths::containedURL(kProjectFileName, packageURL);
        } catch (const PackageManagerError&) {
            throw PackageManagerError::unsafeProjectPath(kProjectFileName);
        }
    }();
    if (!StoreFiles::itemExists(projectFile)) throw PackageManagerError::projectFileNotFound(projectFile);
    VorlaneProject project = decodeProjectFile(StoreFiles::readStoreFile(projectFile));

    if (!project.interop) {
        const fs::path metadata = PackagePaths::containedURL(kMetadataRelativePath, packageURL);
        if (StoreFiles::itemExists(metadata)) project.interop = InteropBlock::forRecording(project.media.videoRelativePath);
    }
    return project;
}

void PackageManager::resolveMedia(VorlaneProject& project, const fs::path& packageURL) {
    project.media.resolveURLs(packageURL);
    if (!itemExistsFollowingLinks(project.media.videoURL))
        throw PackageManagerError::videoFileNotFound(project.media.videoURL);
}

VorlaneProject PackageManager::load(const fs::path& packageURL) const {
    VorlaneProject project = readProject(packageURL);
    validate(project, packageURL);
    resolveMedia(project, packageURL);
    return project;
}

std::shared_ptr<const RecordedTake> PackageManager::validatedTake(const VorlaneProject& project,
                                                                  const fs::path& packageURL) const {
    checkPackageLayout(project, packageURL);
    try {
        return RecordedTakeLoader::load(packageURL, project.interop, project.media.duration, project.media.frameRate);
    } catch (const EventStreamLoadError& error) {
        Log::project().error("Failed to read the recorded take: %s", std::string(error.what()));
        throw PackageManagerError::requiredRecordingFileUnavailable(storedPathOf(error, *project.interop, packageURL));
    } catch (const PointerPathError& error) {
        // The streams decode: the project opens as before, without a pointer path to draw or follow.
        Log::project().error("The recorded pointer path cannot be smoothed: %s", std::string(error.what()));
        return std::make_shared<const RecordedTake>();
    }
}

OpenProject PackageManager::open(const fs::path& packageURL) const {
    OpenProject open;
    open.project = readProject(packageURL);
    open.take = validatedTake(open.project, packageURL);
    resolveMedia(open.project, packageURL);
    open.packageURL = packageURL;
    return open;
}

}  // namespace vorlane
