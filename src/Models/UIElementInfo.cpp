#include "Models/UIElementInfo.h"

#include "Core/Json.h"

#include <algorithm>

namespace vorlane {

bool isClickableRole(std::string_view role) {
    return std::find(clickableRoles.begin(), clickableRoles.end(), role) != clickableRoles.end();
}

Json toJson(const UIElementInfo& info) {
    Json out{{"role", info.role}, {"frame", toJson(info.frame)}, {"isClickable", info.isClickable}};
    json::putOptional(out, "subrole", info.subrole);
    json::putOptional(out, "title", info.title);
    json::putOptional(out, "applicationName", info.applicationName);
    return out;
}

UIElementInfo readUIElementInfo(const JsonReader& in) {
    UIElementInfo out;
    out.role = in.string("role");
    out.subrole = in.optionalString("subrole");
    out.frame = readRect(in["frame"]);
    out.title = in.optionalString("title");
    out.isClickable = in.boolean("isClickable");
    out.applicationName = in.optionalString("applicationName");
    return out;
}

}  // namespace vorlane
