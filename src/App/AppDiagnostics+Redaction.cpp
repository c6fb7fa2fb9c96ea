#include "App/AppDiagnostics.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace vorlane::AppDiagnostics {

namespace {

// The voice service's credential, when the user set it in the environment instead of the secret
// store. Shorter values are too common a text to remove everywhere (and no service issues them).
constexpr const char* kCredentialVariables[] = {"VORLANE_VOICE_SERVICE_TOKEN"};
constexpr std::size_t kMinSecretLength = 4;

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    std::size_t at = text.find(what);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + what.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

const QRegularExpression& authorizationPattern() {
    // "Authorization: Basic abc", "authorization=…", "\"Authorization\": \"Bearer abc\"": the value
    // to the end of the line or of the quoted text.
    static const QRegularExpression pattern(
        QStringLiteral(R"((\bauthorization["']?\s*[:=]\s*["']?)[^\r\n"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& bearerPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\b(bearer)\s+[A-Za-z0-9._~+/=-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"));
    return pattern;
}

bool isAddressCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '%' || c == '+' || c == '-' || c == '@';
}

// Every e-mail address replaced. An address consists of address characters only, so it lies inside
// one unbroken run of them that holds an "@": the pattern runs on those runs alone, with the same
// result as on the whole text.
std::string redactedAddresses(const std::string& text) {
    std::size_t at = text.find('@');
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (at != std::string::npos) {
        std::size_t begin = at;
        while (begin > copied && isAddressCharacter(text[begin - 1])) --begin;
        std::size_t end = at + 1;
        while (end < text.size() && isAddressCharacter(text[end])) ++end;
        out.append(text, copied, begin - copied);
        QString run = QString::fromLatin1(text.data() + begin, static_cast<qsizetype>(end - begin));
        run.replace(emailPattern(), QStringLiteral("<email>"));
        out += run.toStdString();
        copied = end;
        at = text.find('@', end);
    }
    out.append(text, copied, std::string::npos);
    return out;
}

bool containsCaseless(std::string_view text, std::string_view lowerNeedle) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

}  // namespace

const RedactionTerms& RedactionTerms::current() {
    static const RedactionTerms terms = [] {
        RedactionTerms made;
        const SystemInformation::UserAccount account = SystemInformation::currentUser();
        made.loginName = account.loginName;
        for (const std::string& home : account.homeFolders) {
            made.homeFolders.push_back(home);
            // As file URLs and URL-encoded settings write it: "/home/J%C3%BCrgen%20M".
            const QByteArray encoded = QByteArray::fromStdString(home).toPercentEncoding("/");
            if (encoded.toStdString() != home) made.homeFolders.push_back(encoded.toStdString());
        }
        for (const char* variable : kCredentialVariables)
            if (const char* value = std::getenv(variable); value && std::string_view(value).size() >= kMinSecretLength)
                made.secrets.emplace_back(value);
        return made;
    }();
    return terms;
}

std::string redact(std::string_view text, const RedactionTerms& terms) {
    std::string out(text);
    for (const std::string& secret : terms.secrets) replaceAll(out, secret, "<credential>");

    // The longest first, so that a home folder inside another's resolved path goes whole.
    std::vector<std::string> homes;
    for (const std::string& home : terms.homeFolders)
        if (!home.empty() && home != "/") homes.push_back(home);
    std::sort(homes.begin(), homes.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& home : homes) replaceAll(out, home, "~");

    // The patterns run only where their text can be: most of a log has no login name in a path,
    // no credential header and no "@", and the whole text need not pass through them.
    const bool hasLogin = !terms.loginName.empty() && out.find("/" + terms.loginName) != std::string::npos;
    const bool hasHeader = containsCaseless(out, "authorization") || containsCaseless(out, "bearer");
    if (hasLogin || hasHeader) {
        QString qtext = QString::fromStdString(out);
        if (hasLogin) {
            // "/alice" as a whole path component: "/media/alice/Stick", "/run/media/alice".
            const QRegularExpression login("/" + QRegularExpression::escape(QString::fromStdString(terms.loginName)) +
                                           "(?![A-Za-z0-9._-])");
            qtext.replace(login, QStringLiteral("/<user>"));
        }
        if (hasHeader) {
            qtext.replace(authorizationPattern(), QStringLiteral("\\1<redacted>"));
            qtext.replace(bearerPattern(), QStringLiteral("\\1 <redacted>"));
        }
        out = qtext.toStdString();
    }
    return redactedAddresses(out);
}

}  // namespace vorlane::AppDiagnostics
