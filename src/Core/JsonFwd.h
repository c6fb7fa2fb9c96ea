#pragma once

// What a record's header needs to declare its JSON form: the Json type and the checked reader,
// without the whole JSON library (nlohmann/json.hpp costs every file that includes it about a second
// of compiling). The record's source file includes Core/Json.h.

#include <nlohmann/json_fwd.hpp>

namespace vorlane {

using Json = nlohmann::json;
class JsonError;
class JsonReader;

}  // namespace vorlane
