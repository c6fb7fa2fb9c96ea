#include "App/BuildInfo.h"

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

}  // namespace vorlane
