/*
 * Reads and writes the cache file of content records and its shipped template, both of them a
 * leading text followed by path, time and info for each record. ReadCacheFile first turns a newer
 * template into the cache file, and doReadCacheFile then hands the records to the caller's check.
 * Both formats go through readRecord and differ in how they count time, which fromFileSeconds and
 * fromTemplateSteps bring to one clock. CContentFileInfo and CContentDirInfo decide whether a file
 * or a folder is still as it was recorded.
 */
#include "bibstyle/ContentCacheFile.h"

#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

using Seconds = std::chrono::duration<double>;

// The file keeps times as seconds since 2001, the template as 100-nanosecond steps since 1601.
constexpr FileTime kEpoch{std::chrono::seconds(978'307'200)};
// The 400 years from 1601 to 2001 have 146,097 days of 86,400 seconds: 12,622,780,800 seconds,
// times ten million steps.
constexpr std::uint64_t kStepsTo2001 = 126'227'808'000'000'000;
constexpr double kFarthestSeconds = 5e9;

// The files are little-endian, as this machine is.
static_assert(std::endian::native == std::endian::little);

// A read past the end leaves the reader at its end for good.
class Bytes {
public:
    // Holds a view only, so the string must outlive the reader.
    explicit Bytes(std::string_view bytes) : m_rest(bytes) {}

    bool atEnd() const { return m_rest.empty() || m_failed; }

    template <typename T>
    std::optional<T> number()
    {
        const std::optional<std::string_view> raw = take(sizeof(T));
        if (!raw)
            return std::nullopt;
        T value;
        // Copied rather than cast, since a number that follows a text of any length may not be
        // aligned.
        std::memcpy(&value, raw->data(), sizeof(T));
        return value;
    }

    // A length that is negative, or longer than what is left, counts as the end.
    std::optional<std::string> text()
    {
        const std::optional<std::int32_t> length = number<std::int32_t>();
        if (!length || *length < 0)
            return fail<std::string>();
        const std::optional<std::string_view> raw = take(static_cast<std::size_t>(*length));
        return raw ? std::optional<std::string>(*raw) : std::nullopt;
    }

private:
    std::optional<std::string_view> take(std::size_t size)
    {
        // The failure sticks even if a smaller read would still fit, so readRecord can read three
        // fields and test them together.
        if (m_failed || size > m_rest.size())
            return fail<std::string_view>();
        const std::string_view taken = m_rest.substr(0, size);
        m_rest.remove_prefix(size);
        return taken;
    }

    template <typename T>
    std::optional<T> fail()
    {
        m_failed = true;
        return std::nullopt;
    }

    std::string_view m_rest;
    bool m_failed = false;
};

template <typename T>
void put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void putText(std::string& out, std::string_view text)
{
    // The text "ab" becomes the bytes 2, 0, 0, 0 and then the two letters.
    put(out, static_cast<std::int32_t>(text.size()));
    out += text;
}

// One record as the file keeps it; the template's differ only in their time.
struct RawRecord {
    std::string path;
    std::string info;
};

std::optional<RawRecord> readRecord(Bytes& in, auto& time)
{
    std::optional<std::string> path = in.text();
    // The caller's optional picks the type: double for the cache file, a 64-bit integer for the
    // template.
    const auto read = in.number<std::remove_cvref_t<decltype(*time)>>();
    std::optional<std::string> info = in.text();
    if (!path || !read || !info)
        return std::nullopt;
    // Set for a complete record only, so the callers' loops may dereference it in their bodies.
    time = read;
    return RawRecord{std::move(*path), std::move(*info)};
}

std::optional<FileTime> fromFileSeconds(double seconds)
{
    // Written as a negation so that NaN, for which the comparison is false, is refused too.
    if (!(std::abs(seconds) < kFarthestSeconds))
        return std::nullopt;
    return kEpoch + std::chrono::round<FileTime::duration>(Seconds(seconds));
}

// The template is made with the files it describes, in universal time, so that its records match the
// files for as long as they are the shipped ones.
std::optional<FileTime> fromTemplateSteps(std::uint64_t steps)
{
    // The subtraction wraps for a time before 2001 and the signed cast undoes that: ten million
    // steps earlier gives -1.0 seconds.
    return fromFileSeconds(static_cast<double>(static_cast<std::int64_t>(steps - kStepsTo2001)) / 1e7);
}

// In whole seconds, as an installed copy of the files keeps them.
std::uint64_t toTemplateSteps(FileTime time)
{
    using Steps = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Rounds down on both sides of 2001: 1.7 seconds after it gives 1, and 0.3 seconds before it
    // gives -1.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time - kEpoch);
    return kStepsTo2001 + static_cast<std::uint64_t>(std::chrono::duration_cast<Steps>(seconds).count());
}

} // namespace

bool CContentFileInfo::IsCurrent(FileTime file, FileTime recorded)
{
    using std::chrono::seconds;
    const auto wholeSeconds = [](FileTime time) {
        return time.time_since_epoch() % seconds(1) == seconds(0);
    };
    // A file at second 10.0 matches a record of 10.7, but 10.2 and 10.7 both have a fraction and
    // go on to the finer test.
    if (wholeSeconds(file) || wholeSeconds(recorded))
        return std::chrono::floor<seconds>(file) == std::chrono::floor<seconds>(recorded);
    // The cache file keeps a double, whose steps are about 0.12 microseconds at 8e8 seconds, so
    // testing for equality would reject times that are finer than that.
    return std::chrono::abs(file - recorded) < std::chrono::microseconds(1);
}

CContentDirInfo CContentDirInfo::remember(const CPath& folder)
{
    std::optional<FileTime> time = GetFileTime(folder);
    // A folder changed again within the same second would look unchanged later on.
    if (time && CompareFileTime(std::chrono::system_clock::now(), *time) < 1)
        time.reset();
    return {folder, time};
}

bool CContentDirInfo::FolderHasChanged(const CPath& folder) const
{
    if (folder != path || !time)
        return true;
    // A folder that can no longer be read is given the clock's zero time, which differs from the
    // time remembered for a real folder.
    const FileTime now = GetFileTime(folder).value_or(FileTime());
    return CompareFileTime(now, *time) != 0;
}

ContentCacheFile::ContentCacheFile(const CPath& name, CPath contentFolder, const CPath& templateFolder)
    : m_path(ApplicationSupportFolder() / name),
      m_template((templateFolder.empty() ? Common::Preferences::GetDefaultContentFilePath(L"Product-Support")
                                         : templateFolder) /
                 name),
      m_contentFolder(std::move(contentFolder))
{
}

bool ContentCacheFile::ReadCacheFile(const CheckRec& check) const
{
    if (checkTemplate())
        writeCacheFromTemplate();
    return doReadCacheFile(check);
}

bool ContentCacheFile::checkTemplate() const
{
    const std::optional<FileTime> shipped = GetFileTime(m_template);
    if (!shipped || !m_template.exists())
        return false;
    const std::optional<FileTime> cached = GetFileTime(m_path);
    // A missing cache file counts as older than the template.
    return !cached || CompareFileTime(*shipped, *cached) > 0;
}

void ContentCacheFile::writeCacheFromTemplate() const
{
    std::string out;
    const std::string shipped = CFileUtils::read(m_template).value_or("");
    Bytes in(shipped);
    // The template's own leading text is passed over, and the content folder is written in its
    // place. Without a readable template the output stays empty, and the resulting file reads as
    // invalid.
    if (in.text()) {
        putText(out, m_contentFolder.utf8());
        std::optional<std::uint64_t> steps;
        while (const std::optional<RawRecord> record = readRecord(in, steps)) {
            const CPath path = m_contentFolder / CPath(record->path);
            const std::optional<FileTime> time = fromTemplateSteps(*steps);
            if (record->path.empty() || !time || !path.exists())
                continue;
            putText(out, path.utf8());
            // The template's time is written, not that of the file on disk, so that the caller's
            // check can still tell when the file has been changed.
            put(out, Seconds(*time - kEpoch).count());
            putText(out, record->info);
        }
    }
    (void)CFileUtils::write(m_path, out);
}

bool ContentCacheFile::doReadCacheFile(const CheckRec& check) const
{
    const std::optional<std::string> bytes = CFileUtils::read(m_path);
    if (!bytes)
        return false;
    Bytes in(*bytes);
    const std::optional<std::string> folder = in.text();
    if (!folder || CPath(*folder) != m_contentFolder)
        return false;
    int stale = 0;
    std::optional<double> seconds;
    while (const std::optional<RawRecord> record = readRecord(in, seconds)) {
        const std::optional<FileTime> time = fromFileSeconds(*seconds);
        if (record->path.empty())
            continue;
        // The order of the operands makes the count rise for stale records only. Nine of them are
        // merely left out, and the tenth ends the reading; dropping what check took before that is
        // up to the caller.
        if ((!time || !check({CPath(record->path), record->info, *time})) && ++stale == kStaleLimit)
            return false;
    }
    return true;
}

void ContentCacheFile::WriteCacheFile(const std::vector<CContentFileInfo>& records) const
{
    std::string out;
    // Without records the file is left empty, and doReadCacheFile then refuses it because it names
    // no folder.
    if (!records.empty())
        putText(out, m_contentFolder.utf8());
    for (const CContentFileInfo& record : records) {
        putText(out, record.path.utf8());
        put(out, Seconds(record.time - kEpoch).count());
        putText(out, record.info);
    }
    (void)CFileUtils::write(m_path, out);
}

bool ContentCacheFile::WriteTemplate(const CPath& file, const std::vector<CContentFileInfo>& records)
{
    std::string out;
    // Fills the place of the one text that writeCacheFromTemplate reads before the records.
    putText(out, "");
    for (const CContentFileInfo& record : records) {
        putText(out, record.path.utf8());
        put(out, toTemplateSteps(record.time));
        putText(out, record.info);
    }
    return CFileUtils::write(file, out);
}
