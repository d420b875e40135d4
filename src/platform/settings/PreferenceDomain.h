#pragma once

#include <QObject>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Where the domains of the configuration folder are kept, when another process keeps them for this one.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;
    // The file's bytes, empty for none; nullopt when they can't be had now.
    virtual std::optional<QByteArray> read(const QString& domain) = 0;
    // Merges the changes into the file; an invalid value removes the key. False when they weren't written.
    virtual bool write(const QString& domain, const QVariantMap& changes) = 0;
};

// The settings of one program or component: typed values (see PropertyList.h) by key, in one file that all
// processes share. For any thread. Reading is a lookup in memory, cheap enough for painting. A change is
// written at once, merged with those of other processes; theirs show here within a moment.
class PreferenceDomain : public QObject {
    Q_OBJECT
public:
    // "com.MarlowOrvane.Quillmark", the user's defaults for the desktop application.
    static PreferenceDomain& application();
    static PreferenceDomain& named(const QString& name);
    explicit PreferenceDomain(QString file) : m_file(std::move(file)) {}
    // Waits for the writes that it set aside.
    ~PreferenceDomain() override;

    // From now on the domains of the configuration folder are read only when they are synchronized, and
    // read and written through `storage`, which is called on the main thread and outside any lock. Null
    // goes back to the files.
    static void UseStorage(PreferenceStorage* storage);

    const QString& file() const { return m_file; }

    // Invalid when the key is absent, which an empty value is not.
    QVariant value(std::string_view key);
    bool contains(std::string_view key) { return value(key).isValid(); }
    QVariantMap values();

    // Numbers, booleans and their texts ("1", "YES", "true") stand in for each other. The fallback is the
    // answer for an absent key and for any other type.
    bool boolean(std::string_view key, bool fallback = false);
    qint64 integer(std::string_view key, qint64 fallback = 0);
    double real(std::string_view key, double fallback = 0);
    QString string(std::string_view key, const QString& fallback = {});
    QStringList strings(std::string_view key);
    QVariantList array(std::string_view key) { return value(key).toList(); }
    QVariantMap dictionary(std::string_view key) { return value(key).toMap(); }
    QByteArray bytes(std::string_view key) { return value(key).toByteArray(); }

    // An invalid value removes the key. False when the file could not be written: the change then holds in
    // this process, and goes out with the next write.
    bool setValue(std::string_view key, const QVariant& value);
    bool remove(std::string_view key) { return setValue(key, {}); }
    // Many changes in one write.
    bool setValues(const QVariantMap& values);
    // The same, but the file is written on a thread of the pool, so that the caller doesn't wait for the
    // disk: the change holds here at once. One that can't be written holds as one that setValues couldn't
    // write. A domain kept elsewhere is written through its storage at once, as the storage must be called
    // here.
    void setValuesAside(const QVariantMap& values);
    void setValueAside(std::string_view key, const QVariant& value);
    // The same, but only for keys that are absent.
    void addMissing(const QVariantMap& values);
    bool clear();

    // Takes up other processes' changes now.
    void synchronize();

    enum class Unsaved { None, DiskFull, NotWritable };
    // Why changes made here are not yet in the file, when one could not be written: they hold in this
    // process, and go out with the next write.
    Unsaved unsaved();
    // Tries again to write what could not be written.
    bool writeUnsaved() { return setValues({}); }

signals:
    // For changes made through this object.
    void changed(const QString& key);

private:
    using Values = std::map<std::string, QVariant, std::less<>>;

    void refreshIfDue();
    void reload();
    // Writes the file, letting go of the lock while the disk takes it.
    bool save(std::unique_lock<std::mutex>& lock);
    // Takes the values into memory; answers with the keys that changed.
    QStringList take(const QVariantMap& values);
    void adopt(const QByteArray& bytes);
    // The domain's name, when it is kept elsewhere.
    std::optional<QString> storedElsewhere() const;
    void readStoredOnce();
    bool writeStored(const QString& domain, std::unique_lock<std::mutex>& lock);

    const QString m_file;
    std::mutex m_mutex;
    Values m_values;
    Values m_unsaved;
    QByteArray m_fileBytes;
    bool m_fileIsDamaged = false;
    Unsaved m_unsavedBecause = Unsaved::None;
    // Written under the lock, and read before it is taken.
    std::atomic<bool> m_readFromStorage = false;
    std::chrono::steady_clock::time_point m_nextRefresh;
    int m_writesAside = 0;
    std::condition_variable m_writtenAside;
};

} // namespace Platform

using Platform::PreferenceDomain;
