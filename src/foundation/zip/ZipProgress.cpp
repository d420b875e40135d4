/*
 * Reports progress to an optional sink between a begin in the constructor and an end in the
 * destructor. The sink is held as a plain pointer, so it must outlive the object.
 */
#include "foundation/zip/ZipProgress.h"

#include "foundation/strings/LocalString.h"

namespace {

constexpr int kComplete = 100;

} // namespace

ZipProgress::ZipProgress(OVServices::IProgress* sink, std::string_view verbKey, const CPath& archive,
                         double totalBytes)
    : m_sink(sink), m_total(totalBytes)
{
    if (m_sink) {
        m_sink->BeginProgress(0, kComplete,
                              Common::LocalString(verbKey) + ' ' + archive.get_item(CPath::item_name).utf8() +
                                  "...");
    }
}

ZipProgress::~ZipProgress()
{
    if (m_sink)
        m_sink->EndProgress();
}

bool ZipProgress::advance(std::size_t bytes)
{
    m_done += static_cast<double>(bytes);
    // Once cancelled, the sink isn't asked again. Of 200 bytes, 50 give 25 and 199 give 99; a
    // total of 0 gives 100 without a division.
    m_cancelled =
        m_cancelled ||
        (m_sink && !m_sink->UpdateProgress(m_done < m_total ? static_cast<int>(m_done * kComplete / m_total)
                                                            : kComplete));
    return !m_cancelled;
}
