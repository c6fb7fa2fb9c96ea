#pragma once

// Building and reading large JSON forms quickly (the timeline's segments, where thousands pass
// through): part of the JSON kit, with the same results as the plain JsonReader and Json calls.

#include "Core/Json.h"
#include "Core/Uuid.h"

#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::json {

// Builds an object by inserting straight into its map: an initializer list first builds a [key, value]
// array per member and copies it.
class ObjectBuilder {
public:
    template <class Value> ObjectBuilder& put(std::string_view key, Value&& value) {
        m_json.get_ref<Json::object_t&>().insert_or_assign(std::string(key), Json(std::forward<Value>(value)));
        return *this;
    }
    Json take() { return std::move(m_json); }

private:
    Json m_json = Json(Json::value_t::object);
};

template <class T, class Write> Json arrayOf(const std::vector<T>& items, Write write) {
    Json out(Json::value_t::array);
    auto& elements = out.get_ref<Json::array_t&>();
    elements.reserve(items.size());
    for (const auto& item : items) elements.push_back(write(item));
    return out;
}

// Reads every element of the array under `key` like JsonReader::array, without building each
// element's full key path up front: an element is read with a reader rooted at the element, and only
// when that fails is it read again through the full path, so the error names exactly what it always
// would. Reading is pure, so the second attempt fails the same way.
template <class Read> auto readArray(const JsonReader& in, std::string_view key, Read read) {
    using T = std::invoke_result_t<Read, JsonReader>;
    const JsonReader list = in[key];
    const std::size_t count = list.size();
    const Json& elements = list.value();
    std::vector<T> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            out.push_back(read(JsonReader(elements[i])));
        } catch (const JsonError&) {
            read(list[i]);
            throw;
        }
    }
    return out;
}

// readUuid(in[key]) without copying the text first; anything unusual goes the checked way.
inline Uuid readUuidMember(const JsonReader& in, std::string_view key) {
    const Json& object = in.value();
    if (object.is_object()) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string()) {
            if (auto id = Uuid::parse(it->get_ref<const std::string&>())) return *id;
        }
    }
    return readUuid(in[key]);
}

}  // namespace vorlane::json
