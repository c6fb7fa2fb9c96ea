#include "App/Diagnostics/BuildInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef VORLANE_VERSION
#define VORLANE_VERSION ""
#endif
#ifndef VORLANE_BUILD_NUMBER
#define VORLANE_BUILD_NUMBER ""
#endif
#ifndef VORLANE_RELEASE_DATE
#define VORLANE_RELEASE_DATE ""
#endif

namespace vorlane {

namespace {

std::string orUnknown(std::string_view value) { return value.empty() ? std::string("unknown") : std::string(value); }

}  // namespace

const BuildInfo& BuildInfo::current() {
    static const BuildInfo info{orUnknown(VORLANE_VERSION), orUnknown(VORLANE_BUILD_NUMBER),
                                orUnknown(VORLANE_RELEASE_DATE)};
    return info;
}

std::string BuildInfo::versionLine() const {
    std::string line = "vorlane " + version;
    if (build != "unknown") line += " (build " + build + ")";
    return line;
}

void BuildInfo::answerIfAsked(int argc, const char* const* argv) {
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i) asked = argv[i] && std::string_view(argv[i]) == "--version";
    if (!asked) return;
    const std::string line = current().versionLine() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace vorlane
