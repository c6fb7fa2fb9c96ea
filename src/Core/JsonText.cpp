#include "Core/JsonText.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace vorlane {

namespace json::detail {

void failText(const char* problem, std::size_t offset) {
    throw JsonError({}, std::string("not valid JSON (") + problem + " at byte " + std::to_string(offset) + ")");
}

}  // namespace json::detail

namespace {

// Builds a document from the parser's events: each value goes into the container on top of the
// stack; containers being read are open on the stack (their parents are not touched meanwhile, so
// the pointers stay valid).
class DocumentBuilder {
public:
    Json take() { return std::move(m_result); }

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool integer(int64_t v) { return place(Json(v)); }
    bool unsignedInteger(uint64_t v) { return place(Json(v)); }
    bool floating(double v, std::string_view) { return place(Json(v)); }
    bool string(std::string& text) { return place(Json(std::move(text))); }
    bool key(std::string& name) {
        // A key given twice in one object is refused, naming it: no reader guesses which one counts.
        const auto& members = *m_open.back()->get_ptr<const Json::object_t*>();
        if (members.find(name) != members.end()) throw JsonError(pathTo(name), "duplicate key");
        m_key = std::move(name);
        return true;
    }
    bool beginObject() {
        m_open.push_back(placed(Json(Json::value_t::object)));
        return true;
    }
    bool beginArray() {
        m_open.push_back(placed(Json(Json::value_t::array)));
        return true;
    }
    bool endObject() {
        m_open.pop_back();
        return true;
    }
    bool endArray() {
        m_open.pop_back();
        return true;
    }

private:
    // The reader path ("tracks[1].b") of `key` in the innermost open object.
    std::string pathTo(const std::string& key) const {
        std::string path;
        for (std::size_t i = 1; i < m_open.size(); ++i) {
            const Json& parent = *m_open[i - 1];
            if (const auto* elements = parent.get_ptr<const Json::array_t*>()) {
                path += "[" + std::to_string(m_open[i] - elements->data()) + "]";
            } else {
                for (const auto& [name, member] : *parent.get_ptr<const Json::object_t*>())
                    if (&member == m_open[i]) path += (path.empty() ? "" : ".") + name;
            }
        }
        return path + (path.empty() ? "" : ".") + key;
    }

    bool place(Json&& value) {
        placed(std::move(value));
        return true;
    }

    Json* placed(Json&& value) {
        if (m_open.empty()) {
            m_result = std::move(value);
            return &m_result;
        }
        Json& parent = *m_open.back();
        if (auto* elements = parent.get_ptr<Json::array_t*>()) {
            elements->push_back(std::move(value));
            return &elements->back();
        }
        // Stored files have their keys sorted, so the end is almost always the right place.
        auto& members = *parent.get_ptr<Json::object_t*>();
        return &members.insert_or_assign(members.end(), std::move(m_key), std::move(value))->second;
    }

    Json m_result;
    std::vector<Json*> m_open;
    std::string m_key;
};

}  // namespace

Json JsonReader::parseText(std::string_view text) {
    DocumentBuilder builder;
    json::parseEvents(text, builder);
    return builder.take();
}

namespace json {

std::optional<double> parseDoubleOutOfRange(std::string_view text) {
    // strtod gives the nearest double for any length of digits and HUGE_VAL past the largest; in
    // the C locale, whatever the process's numeric locale is.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    const double value = ::strtod_l(copy.c_str(), nullptr, cLocale);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}


void discard(Json& value) {
    if (auto* members = value.get_ptr<Json::object_t*>()) {
        for (auto& [key, member] : *members)
            if (member.is_structured()) discard(member);
        members->clear();
    } else if (auto* elements = value.get_ptr<Json::array_t*>()) {
        for (auto& element : *elements)
            if (element.is_structured()) discard(element);
        elements->clear();
    }
}

}  // namespace json

}  // namespace vorlane
