#include "Platform/UserDefaults.h"

#include <QSettings>
#include <QStringList>

#include <cmath>

namespace vorlane {

namespace {

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Values come back from the INI file as text ("true", "42", "1.5"); values written in this
// session come back with their own type. Both forms are accepted, nothing else.
bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults* const defaults = new UserDefaults();   // never destroyed: used until exit
    return *defaults;
}

UserDefaults::UserDefaults()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorlane"),
                                             QStringLiteral("Vorlane"))) {}

UserDefaults::UserDefaults(const std::filesystem::path& settingsFile)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(settingsFile.string()), QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(toQString(key));
    if (!isText(value)) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(toQString(key));
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (isText(value)) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<int64_t> UserDefaults::integer(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(toQString(key));
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        bool ok = false;
        const qulonglong wide = value.toULongLong(&ok);
        if (!ok || wide > static_cast<qulonglong>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(wide);
    }
    if (isInteger(value)) return value.toLongLong();
    if (isText(value)) {
        bool ok = false;
        const qlonglong parsed = value.toString().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::real(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(toQString(key));
    std::optional<double> result;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float || isInteger(value)) {
        result = value.toDouble();
    } else if (isText(value)) {
        bool ok = false;
        const double parsed = value.toString().toDouble(&ok);
        if (ok) result = parsed;
    }
    if (result && !std::isfinite(*result)) return std::nullopt;
    return result;
}

std::optional<std::vector<std::string>> UserDefaults::stringList(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const QString name = toQString(key);
    if (!m_settings->contains(name)) return std::nullopt;
    const QVariant value = m_settings->value(name);
    std::vector<std::string> out;
    // The INI form writes an empty list as "@Invalid()" and a one-item list as plain text.
    if (!value.isValid()) return out;
    if (isText(value)) {
        out.push_back(value.toString().toStdString());
        return out;
    }
    if (value.typeId() != QMetaType::QStringList) return std::nullopt;
    for (const QString& item : value.toStringList()) out.push_back(item.toStdString());
    return out;
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    {
        std::lock_guard lock(m_mutex);
        m_settings->setValue(toQString(key), toQString(value));
        m_settings->sync();
    }
    written(key);
}

void UserDefaults::setBoolean(std::string_view key, bool value) {
    {
        std::lock_guard lock(m_mutex);
        m_settings->setValue(toQString(key), value);
        m_settings->sync();
    }
    written(key);
}

void UserDefaults::setInteger(std::string_view key, int64_t value) {
    {
        std::lock_guard lock(m_mutex);
        m_settings->setValue(toQString(key), static_cast<qlonglong>(value));
        m_settings->sync();
    }
    written(key);
}

void UserDefaults::setReal(std::string_view key, double value) {
    {
        std::lock_guard lock(m_mutex);
        m_settings->setValue(toQString(key), value);
        m_settings->sync();
    }
    written(key);
}

void UserDefaults::setStringList(std::string_view key, const std::vector<std::string>& value) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(value.size()));
    for (const auto& item : value) list.push_back(toQString(item));
    {
        std::lock_guard lock(m_mutex);
        m_settings->setValue(toQString(key), list);
        m_settings->sync();
    }
    written(key);
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return m_settings->contains(toQString(key));
}

void UserDefaults::remove(std::string_view key) {
    {
        std::lock_guard lock(m_mutex);
        m_settings->remove(toQString(key));
        m_settings->sync();
    }
    written(key);
}

void UserDefaults::written(std::string_view key) { emit m_notifier.valueChanged(toQString(key)); }

std::filesystem::path UserDefaults::fileName() const {
    std::lock_guard lock(m_mutex);
    return m_settings->fileName().toStdString();
}

}  // namespace vorlane
