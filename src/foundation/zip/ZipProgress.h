#pragma once

#include "foundation/files/CPath.h"
#include "services/IProgress.h"

// Shows the packing or unpacking of an archive in percent, for as long as it lives.
class ZipProgress {
public:
    // There may be no sink.
    ZipProgress(OVServices::IProgress* sink, std::string_view verbKey, const CPath& archive,
                double totalBytes);
    ~ZipProgress();
    ZipProgress(const ZipProgress&) = delete;
    ZipProgress& operator=(const ZipProgress&) = delete;

    // False when the user has cancelled.
    bool advance(std::size_t bytes);
    bool cancelled() const { return m_cancelled; }

private:
    OVServices::IProgress* m_sink;
    double m_total;
    double m_done = 0;
    bool m_cancelled = false;
};
