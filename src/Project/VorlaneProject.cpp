#include "Project/VorlaneProject.h"

#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Platform/Text/UnicodeText.h"

#include <atomic>
#include <system_error>

namespace vorlane {

VorlaneProject VorlaneProject::make(std::string name, MediaAsset media, CaptureMeta captureMeta, Timeline timeline,
                                    RenderSettings renderSettings, Timestamp now, const UuidSource& newId) {
    VorlaneProject project;
    project.id = newId();
    project.name = std::move(name);
    project.createdAt = now;
    project.modifiedAt = now;
    project.media = std::move(media);
    project.captureMeta = std::move(captureMeta);
    project.timeline = std::move(timeline);
    project.renderSettings = std::move(renderSettings);
    return project;
}

namespace {
Json projectDocumentWithoutLongLists(const VorlaneProject& project, json::TextWriter::Splices& splices);
}  // namespace

std::string VorlaneProject::encodeToJSON(Timestamp now) const {
    // The long lists (camera paths, the frame-analysis cache) go straight to text; the rest is a
    // small document written by the same writer, so the bytes are those of the whole document.
    json::TextWriter::Splices splices;
    Json document = projectDocumentWithoutLongLists(*this, splices);
    document["modifiedAt"] = formatIsoDate(now);
    json::TextWriter out(true);
    static std::atomic<std::size_t> sizeHint{1 << 12};   // autosave writes about the same size again and again
    out.text().reserve(sizeHint.load(std::memory_order_relaxed));
    out.value(document, splices);
    if (out.sawNonFinite()) {
        Json whole = toJson(*this);
        whole["modifiedAt"] = formatIsoDate(now);
        json::requireFinite(whole);   // throws, naming the path
    }
    out.text().push_back('\n');
    sizeHint.store(out.text().size() + out.text().size() / 8, std::memory_order_relaxed);
    json::discard(document);
    return out.take();
}

std::optional<std::string> VorlaneProject::cleanedName(std::string_view name) {
    const std::string text = UnicodeText::trimmed(name);
    if (text.empty()) return std::nullopt;
    return UnicodeText::leadingCharacters(text, kMaxNameLength);   // whole user-perceived characters
}

std::filesystem::path VorlaneProject::packageRootURL() const {
    std::filesystem::path root = media.videoURL;
    std::string_view rest = media.videoRelativePath;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) root = root.parent_path();
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return root;
}

std::optional<std::filesystem::path> VorlaneProject::playbackMicrophoneURL() const {
    if (voiceOver && voiceOver->isActive) {
        // Only a file inside the package is played: a stored path must not reach elsewhere.
        if (auto file = resolvePackagePath(packageRootURL(), voiceOver->audioRelativePath)) {
            std::error_code error;
            if (std::filesystem::exists(*file, error)) return file;
        }
    }
    return media.micAudioURL;
}

bool VorlaneProject::usesNewVoice() const { return playbackMicrophoneURL() != media.micAudioURL; }

namespace {

Json projectDocument(const VorlaneProject& project, Json timeline, bool withCache = true) {
    Json out{
        {"id", project.id.toString()},
        {"version", project.version},
        {"name", project.name},
        {"createdAt", formatIsoDate(project.createdAt)},
        {"modifiedAt", formatIsoDate(project.modifiedAt)},
        {"media", toJson(project.media)},
        {"captureMeta", toJson(project.captureMeta)},
        {"timeline", std::move(timeline)},
        {"renderSettings", toJson(project.renderSettings)},
        {"frameAnalysisVersion", project.frameAnalysisVersion},
    };
    if (withCache && project.frameAnalysisCache) {
        Json cache = Json::array();
        for (const auto& analysis : *project.frameAnalysisCache) cache.push_back(toJson(analysis));
        out["frameAnalysisCache"] = std::move(cache);
    }
    json::putOptional(out, "interop", project.interop, [](const InteropBlock& b) { return toJson(b); });
    json::putOptional(out, "generationSettings", project.generationSettings,
                      [](const GenerationSettings& s) { return toJson(s); });
    json::putOptional(out, "voiceOver", project.voiceOver, [](const VoiceOver& v) { return toJson(v); });
    return out;
}

// The document with empty lists where the camera paths and the frame-analysis cache stand, and in
// `splices` what writes each of them.
Json projectDocumentWithoutLongLists(const VorlaneProject& project, json::TextWriter::Splices& splices) {
    const auto* cache = project.frameAnalysisCache ? &*project.frameAnalysisCache : nullptr;
    Json document = projectDocument(project, toJsonWithoutCameraPaths(project.timeline), /*withCache=*/false);
    addCameraPathSplices(document.at("timeline"), project.timeline, splices);
    if (cache) {
        document["frameAnalysisCache"] = Json::array();
        splices.emplace_back(&document.at("frameAnalysisCache"), [cache](json::TextWriter& out) {
            out.beginArray();
            for (const FrameAnalysis& analysis : *cache) writeJson(out, analysis);
            out.endArray();
        });
    }
    return document;
}

}  // namespace

Json toJson(const VorlaneProject& project) { return projectDocument(project, toJson(project.timeline)); }

void writeJson(json::TextWriter& out, const VorlaneProject& project) {
    json::TextWriter::Splices splices;
    const Json document = projectDocumentWithoutLongLists(project, splices);
    out.value(document, splices);
}

VorlaneProject readVorlaneProject(const JsonReader& in) {
    VorlaneProject project;
    project.id = readUuid(in["id"]);
    project.version = in.integer<int>("version");
    project.name = in.string("name");
    project.createdAt = readTimestamp(in["createdAt"]);
    project.modifiedAt = readTimestamp(in["modifiedAt"]);
    project.media = readMediaAsset(in["media"]);
    project.captureMeta = readCaptureMeta(in["captureMeta"]);
    project.timeline = readTimeline(in["timeline"]);
    project.renderSettings = readRenderSettings(in["renderSettings"]);
    if (auto cache = in.optional("frameAnalysisCache")) project.frameAnalysisCache = cache->elements(readFrameAnalysis);
    project.frameAnalysisVersion = in.integer<int>("frameAnalysisVersion");
    if (auto block = in.optional("interop")) project.interop = readInteropBlock(*block);
    if (auto settings = in.optional("generationSettings")) project.generationSettings = readGenerationSettings(*settings);
    if (auto voice = in.optional("voiceOver")) project.voiceOver = readVoiceOver(*voice);
    return project;
}

VorlaneProject readVorlaneProject(std::string_view text) {
    Json document = JsonReader::parseText(text);
    VorlaneProject project = readVorlaneProject(JsonReader(document));
    json::discard(document);
    return project;
}

}  // namespace vorlane
