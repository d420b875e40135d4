/*
 * Holds each settings file as a map in memory and lays the changes made here but not yet written
 * over it. Readers look a key up in that map, which is loaded again once it is old enough. Setters
 * first bring the map up to date, note what really differs as unsaved, then either write the whole
 * file under a lock file or hand the changes to the storage. What fails to be written stays
 * unsaved and is laid over every later load. One mutex guards the maps, and it is let go during
 * slow writes and before signals are emitted.
 */
#include "platform/settings/PreferenceDomain.h"

#include "platform/Folders.h"
#include "platform/settings/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <sys/file.h>

namespace Platform {
namespace {

// Between loads, reads answer from memory: after a load at 0 ms, one at 100 ms sees the same
// values and one at 250 ms loads again.
constexpr std::chrono::milliseconds kRefreshInterval(250);

// Not owned here, so the object must live for as long as it is set. Atomic because threads look at
// it without a common lock.
std::atomic<PreferenceStorage*> g_storage = nullptr;

// Plain int is not listed because values pass through Normalised, which makes integers LongLong.
// Bytes, dates, lists, maps and the invalid value of an absent key are not scalars.
bool isScalar(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::Bool || type == QMetaType::LongLong || type == QMetaType::Double ||
           type == QMetaType::QString;
}

// Qt finds 1 equal to 1.0 and to true.
bool isSame(const QVariant& a, const QVariant& b)
{
    return a.typeId() == b.typeId() && a == b;
}

// Invalid values are carried over too, which is how removals reach the storage.
QVariantMap toVariantMap(const auto& values)
{
    QVariantMap all;
    for (const auto& [key, value] : values)
        all.insert(QString::fromStdString(key), value);
    return all;
}

} // namespace

void PreferenceDomain::UseStorage(PreferenceStorage* storage)
{
    g_storage = storage;
}

PreferenceDomain& PreferenceDomain::application()
{
    static PreferenceDomain& domain = named("com.MarlowOrvane.Quillmark");
    return domain;
}

PreferenceDomain& PreferenceDomain::named(const QString& name)
{
    // Never destroyed: destructors of other static objects may still save a setting.
    static auto& domains = *new std::map<QString, PreferenceDomain>;
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);
    if (const auto found = domains.find(name); found != domains.end())
        return found->second;
    // Built in place, since a domain with its mutex can't be moved. A map's nodes stay where they
    // are, so the reference holds while other names are added.
    return domains.try_emplace(name, Folders::configuration() + '/' + name + ".plist").first->second;
}

QVariant PreferenceDomain::value(std::string_view key)
{
    // Before the lock is taken, since synchronizing takes the same mutex, which is not recursive.
    readStoredOnce();
    const std::scoped_lock lock(m_mutex);
    refreshIfDue();
    const auto found = m_values.find(key);
    return found == m_values.end() ? QVariant() : found->second;
}

QVariantMap PreferenceDomain::values()
{
    readStoredOnce();
    const std::scoped_lock lock(m_mutex);
    refreshIfDue();
    return toVariantMap(m_values);
}

bool PreferenceDomain::boolean(std::string_view key, bool fallback)
{
    const QVariant stored = value(key);
    // An absent key is no scalar and gives the fallback. Text never does: "no" and "abc" are both
    // false, and "2" is true.
    if (stored.typeId() != QMetaType::QString)
        return isScalar(stored) ? stored.toBool() : fallback;
    const QString text = stored.toString().toLower();
    return text == "yes" || text == "true" || text.toLongLong() != 0;
}

qint64 PreferenceDomain::integer(std::string_view key, qint64 fallback)
{
    const QVariant stored = value(key);
    bool isNumber = false;
    const qint64 number = stored.toLongLong(&isNumber);
    // Both tests are needed: bytes holding "12" convert to a number but are no scalar, and the
    // text "abc" is a scalar but no number.
    return isScalar(stored) && isNumber ? number : fallback;
}

double PreferenceDomain::real(std::string_view key, double fallback)
{
    const QVariant stored = value(key);
    bool isNumber = false;
    const double number = stored.toDouble(&isNumber);
    return isScalar(stored) && isNumber ? number : fallback;
}

QString PreferenceDomain::string(std::string_view key, const QString& fallback)
{
    const QVariant stored = value(key);
    // A boolean reads as "1" or "0", where QVariant's own text would be "true" or "false".
    if (stored.typeId() == QMetaType::Bool)
        return QString::number(stored.toInt());
    return isScalar(stored) ? stored.toString() : fallback;
}

QStringList PreferenceDomain::strings(std::string_view key)
{
    QStringList texts;
    for (const QVariant& item : array(key)) {
        if (item.typeId() == QMetaType::QString)
            texts.append(item.toString());
    }
    return texts;
}

bool PreferenceDomain::setValue(std::string_view key, const QVariant& value)
{
    return setValues({{QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), value}});
}

PreferenceDomain::~PreferenceDomain()
{
    std::unique_lock lock(m_mutex);
    m_writtenAside.wait(lock, [this] { return m_writesAside == 0; });
}

// Needs the lock held and m_values just reloaded. It fills only m_unsaved; the values show in
// m_values once adopt lays them over.
QStringList PreferenceDomain::take(const QVariantMap& values)
{
    QStringList changedKeys;
    for (const auto& [name, given] : values.asKeyValueRange()) {
        const std::string key = name.toStdString();
        // Compared in the form that the file gives back: an int 5 becomes a LongLong 5, so setting
        // it over a stored 5 is no change. What has no such form becomes invalid and counts as a
        // removal.
        const QVariant value = PropertyList::Normalised(given);
        const auto found = m_values.find(key);
        if (found == m_values.end() ? value.isValid() : !isSame(found->second, value)) {
            m_unsaved[key] = value;
            changedKeys.append(name);
        }
    }
    return changedKeys;
}

bool PreferenceDomain::setValues(const QVariantMap& values)
{
    readStoredOnce();
    std::unique_lock lock(m_mutex);
    reload();
    const QStringList changedKeys = take(values);
    const std::optional<QString> domain = storedElsewhere();
    // Asks for anything unsaved, not for changed keys, so that an earlier failed change goes out
    // even when `values` is empty.
    const bool saved = m_unsaved.empty() || (domain ? writeStored(*domain, lock) : save(lock));
    lock.unlock();

    // Emitted after unlocking, since a slot may well read this domain and would wait for the mutex
    // forever.
    for (const QString& key : changedKeys)
        emit changed(key);
    return saved;
}

void PreferenceDomain::setValueAside(std::string_view key, const QVariant& value)
{
    setValuesAside({{QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), value}});
}

void PreferenceDomain::setValuesAside(const QVariantMap& values)
{
    if (storedElsewhere()) {
        setValues(values);
        return;
    }
    std::unique_lock lock(m_mutex);
    reload();
    const QStringList changedKeys = take(values);
    // Shows the new values to readers now, before the file has them.
    adopt(m_fileBytes);
    // Counted before the lock is let go, once for the one task started below, so that the
    // destructor can't miss it.
    if (!changedKeys.isEmpty())
        ++m_writesAside;
    lock.unlock();

    for (const QString& key : changedKeys)
        emit changed(key);
    if (changedKeys.isEmpty())
        return;
    QThreadPool::globalInstance()->start([this] {
        std::unique_lock lock(m_mutex);
        reload();
        // An earlier task may already have written these changes along with its own.
        if (!m_unsaved.empty())
            save(lock);
        --m_writesAside;
        // Notified under the lock, so that the destructor can't wake and destroy the condition
        // variable during the call.
        m_writtenAside.notify_all();
    });
}

void PreferenceDomain::addMissing(const QVariantMap& values)
{
    // A key that another process has just added must count as present.
    synchronize();
    QVariantMap missing = values;
    missing.removeIf([this](QVariantMap::iterator entry) { return contains(entry.key().toStdString()); });
    setValuesAside(missing);
}

bool PreferenceDomain::clear()
{
    synchronize();
    QVariantMap removals = values();
    // An invalid value stands for removal, so the whole map becomes one write that removes each
    // key.
    for (QVariant& value : removals)
        value.clear();
    return setValues(removals);
}

void PreferenceDomain::synchronize()
{
    if (const std::optional<QString> domain = storedElsewhere()) {
        const std::optional<QByteArray> bytes = g_storage.load()->read(*domain);
        const std::scoped_lock lock(m_mutex);
        // Set even when the read failed, so that later lookups don't ask the storage again.
        m_readFromStorage = true;
        // When the bytes can't be had, the last known ones stay.
        adopt(bytes.value_or(m_fileBytes));
        return;
    }
    const std::scoped_lock lock(m_mutex);
    reload();
}

PreferenceDomain::Unsaved PreferenceDomain::unsaved()
{
    const std::scoped_lock lock(m_mutex);
    return m_unsaved.empty() ? Unsaved::None : m_unsavedBecause;
}

// Answers only on the main thread and for a .plist directly in the configuration folder:
// "a.b.plist" there gives "a.b".
std::optional<QString> PreferenceDomain::storedElsewhere() const
{
    const QFileInfo file(m_file);
    if (!g_storage || file.suffix() != "plist" ||
        file.absolutePath() != QDir(Folders::configuration()).absolutePath() || !qApp ||
        QThread::currentThread() != qApp->thread())
        return std::nullopt;
    return file.completeBaseName();
}

void PreferenceDomain::readStoredOnce()
{
    if (!m_readFromStorage && storedElsewhere())
        synchronize();
}

// The lock is let go while the storage works, since it may serve other requests meanwhile.
bool PreferenceDomain::writeStored(const QString& domain, std::unique_lock<std::mutex>& lock)
{
    // A copy, since other threads may change m_unsaved while the lock is open.
    const Values changes = m_unsaved;
    lock.unlock();
    const bool written = g_storage.load()->write(domain, toVariantMap(changes));
    lock.lock();
    // Harmless after a success: the reason is reported only while something is unsaved.
    m_unsavedBecause = Unsaved::NotWritable;
    adopt(m_fileBytes);
    if (written) {
        std::erase_if(m_unsaved, [&](const auto& entry) {
            const auto sent = changes.find(entry.first);
            return sent != changes.end() && isSame(sent->second, entry.second);
        });
        // The file now holds what was read and what was sent: another program that sets a value back makes
        // it again the bytes last read, which must still count as a change.
        m_fileBytes = PropertyList::Write(toVariantMap(m_values));
    }
    return written;
}

void PreferenceDomain::refreshIfDue()
{
    if (std::chrono::steady_clock::now() >= m_nextRefresh)
        reload();
}

void PreferenceDomain::reload()
{
    m_nextRefresh = std::chrono::steady_clock::now() + kRefreshInterval;
    if (g_storage && m_readFromStorage)
        return adopt(m_fileBytes); // Only synchronizing reads it again.
    // With no storage set, a later one is read afresh.
    m_readFromStorage = false;
    QFile file(m_file);
    // A file that can't be opened counts as an empty one.
    adopt(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

void PreferenceDomain::adopt(const QByteArray& bytes)
{
    // Equal bytes skip the parsing, so adopt(m_fileBytes) only lays the unsaved changes over.
    if (bytes != m_fileBytes) {
        const QVariant stored = PropertyList::Read(bytes);
        m_fileBytes = bytes;
        // Bytes that parse to something other than a dictionary count as damaged too, and give no
        // values.
        m_fileIsDamaged = !bytes.isEmpty() && stored.typeId() != QMetaType::QVariantMap;
        m_values.clear();
        for (const auto& [key, value] : stored.toMap().toStdMap())
            m_values.emplace(key.toStdString(), value);
    }
    for (const auto& [key, value] : m_unsaved) {
        if (value.isValid())
            m_values[key] = value;
        else
            m_values.erase(key);
    }
}

bool PreferenceDomain::save(std::unique_lock<std::mutex>& lock)
{
    // Under the file's lock, read again: another process may have changed other keys. Closing releases it.
    // Other threads of this one wait for it too, and read meanwhile what this one holds.
    const QFileInfo place(m_file);
    lock.unlock();
    QDir().mkpath(place.path());
    // A file of its own, because the commit replaces the settings file and a lock on that would
    // stay with the old one. Each call opens it anew, so flock holds threads apart as well as
    // processes.
    QFile lockFile(place.path() + "/." + place.fileName() + ".lock");
    if (lockFile.open(QIODevice::WriteOnly))
        ::flock(lockFile.handle(), LOCK_EX);
    lock.lock();
    reload();
    if (m_unsaved.empty())
        return true; // Another thread wrote them meanwhile.
    // QFile::copy doesn't overwrite, so an earlier damaged copy is kept.
    if (m_fileIsDamaged)
        QFile::copy(m_file,
                    m_file + ".damaged"); // A slip in editing it by hand should not cost every setting.

    const QByteArray bytes = PropertyList::Write(toVariantMap(m_values));
    const Values written = m_unsaved;
    lock.unlock();
    // Unbuffered, so that a disk too full for the bytes fails their write: the commit takes no notice of
    // a buffer that it couldn't write out, and would put a file cut short in place of the settings.
    QSaveFile file(m_file);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (opened)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const bool saved = opened && file.write(bytes) == bytes.size() && file.commit();
    lock.lock();
    if (!saved) {
        m_unsavedBecause =
            file.error() == QFileDevice::ResourceError ? Unsaved::DiskFull : Unsaved::NotWritable;
        return false;
    }
    // The next reload finds the same bytes and needn't parse them.
    m_fileBytes = bytes;
    m_fileIsDamaged = false;
    // What was changed again meanwhile goes out with the next write.
    std::erase_if(m_unsaved, [&](const auto& entry) {
        // If 1 was sent and the key was set to 2 meanwhile, the two differ and 2 stays unsaved.
        const auto sent = written.find(entry.first);
        return sent != written.end() && isSame(sent->second, entry.second);
    });
    return true;
}

} // namespace Platform
