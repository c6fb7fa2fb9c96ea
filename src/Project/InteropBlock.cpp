#include "Project/InteropBlock.h"

#include "Core/Json.h"

#include <system_error>

namespace vorlane {

InteropBlock InteropBlock::forRecording(std::string primaryVideoPath) {
    InteropBlock block;
    block.streams = {"recording/mousemoves-0.json", "recording/mouseclicks-0.json", "recording/keystrokes-0.json",
                     "recording/uistates-0.json"};
    block.primaryVideoPath = std::move(primaryVideoPath);
    return block;
}

Json toJson(const InteropBlock& block) {
    Json streams = Json::object();
    json::putOptional(streams, "mouseMoves", block.streams.mouseMoves);
    json::putOptional(streams, "mouseClicks", block.streams.mouseClicks);
    json::putOptional(streams, "keystrokes", block.streams.keystrokes);
    json::putOptional(streams, "uiStates", block.streams.uiStates);
    return Json{
        {"sourceKind", block.sourceKind},
        {"eventBundleVersion", block.eventBundleVersion},
        {"recordingMetadataPath", block.recordingMetadataPath},
        {"streams", std::move(streams)},
        {"primaryVideoPath", block.primaryVideoPath},
    };
}

InteropBlock readInteropBlock(const JsonReader& in) {
    if (!in.isObject()) in.fail("expected an object");
    InteropBlock block;
    block.sourceKind = in.string("sourceKind");
    block.eventBundleVersion = in.integer<int64_t>("eventBundleVersion");
    block.recordingMetadataPath = in.string("recordingMetadataPath");
    const JsonReader streams = in["streams"];
    if (!streams.isObject()) streams.fail("expected an object");
    block.streams.mouseMoves = streams.optionalString("mouseMoves");
    block.streams.mouseClicks = streams.optionalString("mouseClicks");
    block.streams.keystrokes = streams.optionalString("keystrokes");
    block.streams.uiStates = streams.optionalString("uiStates");
    block.primaryVideoPath = in.string("primaryVideoPath");
    return block;
}

std::optional<std::filesystem::path> resolvePackagePath(const std::filesystem::path& packageFolder,
                                                        std::string_view relativePath) {
    if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos) return std::nullopt;
    const std::filesystem::path relative(relativePath);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    for (const auto& component : relative)
        if (component == "..") return std::nullopt;

    std::filesystem::path resolved = packageFolder;
    for (const auto& component : relative) {
        if (component.empty() || component == ".") continue;
        resolved /= component;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(resolved, error);
        if (!error && std::filesystem::is_symlink(status)) return std::nullopt;
    }
    return resolved;
}

}  // namespace vorlane
