#pragma once

#include <functional>
#include <optional>

#include "programs/qmindex/MetadataIndex.h"

// Brings record files into the index: a record file carries its record's metadata, or only names the
// record, and then the running application is asked for it. A data folder, a library or a library package
// remembers in its record folder when each of its files was indexed, so that only changed files are read
// again.
class RecordFileImporter {
public:
    // Told of each file that was indexed, and of each that couldn't be, with the reason.
    using Report = std::function<void(const QString& file, const QString& failure)>;

    RecordFileImporter(MetadataIndex& index, Report report);

    // A record file, a data folder, its record folder, a library or a library package. False when there was
    // nothing of the kind there; a file that couldn't be indexed is counted as failed.
    bool importPath(const QString& path);
    // Those of its record files that changed since the last time.
    bool processDataFolder(const QString& dataFolder);
    bool importFile(const QString& file);

    int indexed() const { return m_indexed; }
    int failed() const { return m_failed; }

private:
    bool importPackage(const QString& package);
    // Adds the file's entry, or else reports why there is none. `carried` is what the file holds, which is
    // nothing when it only names the record.
    bool take(const QString& file, std::optional<MetadataIndex::Entry> carried,
              std::vector<MetadataIndex::Entry>& entries);
    // Empty, with the reason, when there is none.
    std::optional<QVariantMap> askApplication(const QString& file, QString& failure) const;

    MetadataIndex& m_index;
    Report m_report;
    int m_indexed = 0;
    int m_failed = 0;
};
