#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

class QSettings;

namespace vorlane {

// Tells whoever shows a preference that it was written (or removed), by key. Lives in the thread
// that made the defaults; writes from other threads reach its receivers queued.
class UserDefaultsNotifier final : public QObject {
    Q_OBJECT
signals:
    void valueChanged(const QString& key);
};

// The user's preferences, by key exactly as callers name them ("selectedAppLanguage",
// "studioAppearance", …). Reads give nullopt when the key is absent or holds a value of another
// kind, so each caller keeps its own default. Every write is flushed to disk at once.
//
// Thread-safe: one instance may be used from any thread (calls are serialised by a lock).
class UserDefaults {
public:
    // The application's defaults: QSettings' native per-user file for organisation "Vorlane"
    // (~/.config/Vorlane/Vorlane.conf). Created on first use; lives as long as the process.
    static UserDefaults& standard();

    // Defaults kept in the given INI file, created when first written: for tests and tools.
    explicit UserDefaults(const std::filesystem::path& settingsFile);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<std::string> string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;   // finite values only
    std::optional<std::vector<std::string>> stringList(std::string_view key) const;

    void setString(std::string_view key, std::string_view value);
    void setBoolean(std::string_view key, bool value);
    void setInteger(std::string_view key, int64_t value);
    void setReal(std::string_view key, double value);
    void setStringList(std::string_view key, const std::vector<std::string>& value);

    bool contains(std::string_view key) const;
    void remove(std::string_view key);

    // Where the values live on disk.
    std::filesystem::path fileName() const;

    // Emits the key after each write or removal through this instance, wherever it was made, so a
    // view bound to a preference follows a write made by another part of the program.
    UserDefaultsNotifier& notifier() { return m_notifier; }

private:
    UserDefaults();
    void written(std::string_view key);

    UserDefaultsNotifier m_notifier;
    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;   // guarded by m_mutex
};

}  // namespace vorlane
