#pragma once

// The document: one value holding everything a project is made of, stored as "project.json" at
// the top of its package. The editor model owns it while the project is open; the project manager
// saves it and the package loader reads it.

#include "Core/JsonFwd.h"
#include "Core/Timestamp.h"
#include "Core/Uuid.h"
#include "Models/GenerationSettings.h"
#include "Models/CaptureMeta.h"
#include "Models/FrameAnalysis.h"
#include "Project/InteropBlock.h"
#include "Project/MediaAsset.h"
#include "Project/RenderSettings.h"
#include "Project/VoiceOver.h"
#include "Timeline/Timeline.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

struct VorlaneProject {
    // The one format version written and accepted; there is no migration between versions.
    static constexpr int kFormatVersion = 5;
    // A project name keeps at most this many user-perceived characters.
    static constexpr std::size_t kMaxNameLength = 120;

    Uuid id;
    int version = kFormatVersion;
    std::string name;
    Timestamp createdAt{};
    Timestamp modifiedAt{};   // the time the document was last encoded for writing
    MediaAsset media;
    CaptureMeta captureMeta;
    Timeline timeline;
    RenderSettings renderSettings;
    std::optional<std::vector<FrameAnalysis>> frameAnalysisCache;
    int frameAnalysisVersion = 1;                 // stored with the cache; nothing compares it
    std::optional<InteropBlock> interop;          // where the take's event streams lie in the package
    std::optional<GenerationSettings> generationSettings;   // none: the application defaults apply
    std::optional<VoiceOver> voiceOver;

    // A new project: a fresh identifier, format version 5, created and modified `now`, analysis
    // version 1, and no analysis cache, interop block, generation settings or voice-over.
    static VorlaneProject make(std::string name, MediaAsset media, CaptureMeta captureMeta, Timeline timeline,
                               RenderSettings renderSettings, Timestamp now = currentTimestamp(),
                               const UuidSource& newId = randomUuidSource());

    // The bytes of "project.json": a copy with `modifiedAt` set to `now`, pretty-printed with sorted
    // keys. This value is not changed and no file is written. Throws JsonError for a number that is
    // not finite; nothing is returned then.
    std::string encodeToJSON(Timestamp now = currentTimestamp()) const;

    // A project name with white space and line breaks trimmed from both ends and cut to 120
    // user-perceived characters; none when nothing is left.
    static std::optional<std::string> cleanedName(std::string_view name);

    // The package folder: the resolved video location with as many trailing components removed as
    // the stored video path has pieces.
    std::filesystem::path packageRootURL() const;
    // The microphone audio playback and export use: the active voice-over's file when it exists
    // inside the package, else the recorded microphone (none without one). Looks at the disk.
    std::optional<std::filesystem::path> playbackMicrophoneURL() const;
    // Whether playback uses something other than the recorded microphone.
    bool usesNewVoice() const;

    bool operator==(const VorlaneProject&) const = default;
};

// The document object: required "id", "version", "name", "createdAt", "modifiedAt", "media",
// "captureMeta", "timeline", "renderSettings", "frameAnalysisVersion"; optional (left out when
// absent, absent when missing or null) "frameAnalysisCache", "interop", "generationSettings",
// "voiceOver". Unknown keys are ignored. The media locations are not usable until
// `media.resolveURLs` has run.
Json toJson(const VorlaneProject& project);
// The text of toJson(project), with its camera paths written straight out (see Timeline.h).
void writeJson(json::TextWriter& out, const VorlaneProject& project);
VorlaneProject readVorlaneProject(const JsonReader& in);
// Parses "project.json" text and reads the document. Throws JsonError.
VorlaneProject readVorlaneProject(std::string_view text);

}  // namespace vorlane
