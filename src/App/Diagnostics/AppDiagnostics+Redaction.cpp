#include "App/Diagnostics/AppDiagnostics.h"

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

// Words before a credential in headers, settings, environment dumps and query strings:
// "Authorization: Basic abc", "HTTP_AUTHORIZATION=…", "X-Api-Key: k", "Cookie: a=b; c=d",
// "\"access_token\": \"t\"", "?token=t&x=1". The value to the end of the line, of the quoted text or
// of the query parameter; a secret already replaced stays as it is.
constexpr const char* kCredentialWords[] = {"authorization", "api-key", "api_key", "apikey", "cookie", "token",
                                            "secret", "password", "passwd", "bearer"};

const QRegularExpression& credentialPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(((?<![A-Za-z0-9])(?:(?:proxy-)?authorization|(?:x-)?api[_-]?key|apikey|(?:set-)?cookie|)"
                       R"([a-z_]*token|[a-z_]*secret|password|passwd)["']?\s*[:=]\s*["']?)(?!<credential>)[^\r\n"'&]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& bearerPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\b(bearer)\s+[A-Za-z0-9._~+/=-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A secret also counts without the scheme in front of it: "Bearer abc" leaks as "abc" too.
std::vector<std::string> secretForms(const std::string& secret) {
    std::vector<std::string> forms{secret};
    const std::size_t space = secret.find(' ');
    if (space != std::string::npos && secret.size() - space - 1 >= kMinSecretLength) forms.push_back(secret.substr(space + 1));
    return forms;
}

// A home folder as logs and files write it: as it is, JSON-escaped ("\/home\/ada"), and
// percent-encoded with and without its slashes ("/home/J%C3%BCrgen", "%2Fhome%2FJ%C3%BCrgen").
std::vector<std::string> homeForms(const std::string& home) {
    std::vector<std::string> forms{home};
    std::string escaped;
    for (const char c : home) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    forms.push_back(escaped);
    const QByteArray bytes = QByteArray::fromStdString(home);
    forms.push_back(bytes.toPercentEncoding("/").toStdString());
    forms.push_back(bytes.toPercentEncoding().toStdString());
    return forms;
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
        made.homeFolders = account.homeFolders;
        for (const char* variable : kCredentialVariables)
            if (const char* value = std::getenv(variable); value && std::string_view(value).size() >= kMinSecretLength)
                made.secrets.emplace_back(value);
        return made;
    }();
    return terms;
}

std::string redact(std::string_view text, const RedactionTerms& terms) {
    std::string out(text);
    for (const std::string& secret : terms.secrets)
        for (const std::string& form : secretForms(secret)) replaceAll(out, form, "<credential>");

    // The longest first, so that a home folder inside another's resolved path goes whole.
    std::vector<std::string> homes;
    for (const std::string& home : terms.homeFolders)
        if (!home.empty() && home != "/")
            for (std::string& form : homeForms(home)) homes.push_back(std::move(form));
    std::sort(homes.begin(), homes.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& home : homes) replaceAll(out, home, "~");

    // The patterns run only where their text can be: most of a log has no login name in a path,
    // no credential header and no "@", and the whole text need not pass through them.
    const bool hasLogin = !terms.loginName.empty() && out.find("/" + terms.loginName) != std::string::npos;
    const bool hasHeader = std::any_of(std::begin(kCredentialWords), std::end(kCredentialWords),
                                       [&out](const char* word) { return containsCaseless(out, word); });
    if (hasLogin || hasHeader) {
        QString qtext = QString::fromStdString(out);
        if (hasLogin) {
            // "/alice" as a whole path component: "/media/alice/Stick", "/run/media/alice".
            const QRegularExpression login("/" + QRegularExpression::escape(QString::fromStdString(terms.loginName)) +
                                           "(?![A-Za-z0-9._-])");
            qtext.replace(login, QStringLiteral("/<user>"));
        }
        if (hasHeader) {
            qtext.replace(credentialPattern(), QStringLiteral("\\1<redacted>"));
            qtext.replace(bearerPattern(), QStringLiteral("\\1 <redacted>"));
        }
        out = qtext.toStdString();
    }
    return redactedAddresses(out);
}

}  // namespace vorlane::AppDiagnostics
