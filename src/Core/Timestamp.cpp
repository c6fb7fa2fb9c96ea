#include "Core/Timestamp.h"

#include "Core/Json.h"

#include <cstdio>

namespace vorlane {

using namespace std::chrono;

Timestamp currentTimestamp() { return floor<seconds>(system_clock::now()); }

std::string formatIsoDate(Timestamp time) {
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss hms{time - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

std::optional<Timestamp> parseIsoDate(std::string_view s) {
    auto digits = [&](std::size_t at, std::size_t count, int& out) {
        if (at + count > s.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    if (s.size() < 20 || !digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d) ||
        s[10] != 'T' || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, mi) || s[16] != ':' ||
        !digits(17, 2, se))
        return std::nullopt;
    if (s.size() != 20 || s[19] != 'Z') return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{se};
}

Timestamp readTimestamp(const JsonReader& in) {
    const std::string text = in.asString();
    auto time = parseIsoDate(text);
    if (!time) in.fail("not an ISO-8601 date with whole seconds: \"" + text + "\"");
    return *time;
}

}  // namespace vorlane
