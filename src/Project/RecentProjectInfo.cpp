#include "Project/RecentProjectInfo.h"

#include "Core/L10n.h"

#include <cmath>
#include <cstdlib>

namespace vorlane {

using Clock = std::chrono::system_clock;

std::string RecentProjectInfo::formattedDate(Clock::time_point now) const {
    using namespace std::chrono;
    const auto dayOf = [](Clock::time_point time) { return floor<days>(time); };
    const long dayDifference = static_cast<long>((dayOf(now) - dayOf(lastOpened)).count());
    const double seconds = std::chrono::duration<double>(now - lastOpened).count();
    const bool past = seconds >= 0;
    const double magnitude = std::abs(seconds);
    const auto relative = [&](const std::string& amount) {
        return past ? L10n::format("recent_projects.date.past", "%@ ago", amount)
                    : L10n::format("recent_projects.date.future", "in %@", amount);
    };
    const auto count = [](long value, const char* key, const char* english) {
        return L10n::format(key, english, value);
    };

    if (magnitude < 60) return L10n::string("recent_projects.date.now", "now");
    if (magnitude < 3600)
        return relative(count(static_cast<long>(magnitude / 60), "recent_projects.date.minutes", "%ld min."));
    if (dayDifference == 0)
        return relative(count(static_cast<long>(magnitude / 3600), "recent_projects.date.hours", "%ld hr."));
    if (dayDifference == 1) return L10n::string("recent_projects.date.yesterday", "yesterday");
    if (dayDifference == -1) return L10n::string("recent_projects.date.tomorrow", "tomorrow");
    const long days = std::labs(dayDifference);
    if (days < 7) return relative(count(days, "recent_projects.date.days", "%ld days"));
    if (days < 30) return relative(count(days / 7, "recent_projects.date.weeks", "%ld wk."));
    if (days < 365) return relative(count(days / 30, "recent_projects.date.months", "%ld mo."));
    return relative(count(days / 365, "recent_projects.date.years", "%ld yr."));
}

}  // namespace vorlane
