#pragma once

#include <string>

namespace vorlane {

// The role name of an AT-SPI role (an AtspiRole value). Text roles tell single-line fields
// ("AXTextField") from multi-line ones ("AXTextArea") by `multiLine`; password text is
// "AXSecureTextField"; roles without a counterpart give "AXUnknown". Pure; thread-safe.
std::string roleNameForAtspiRole(int atspiRole, bool multiLine);

}  // namespace vorlane
