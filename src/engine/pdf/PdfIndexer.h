#pragma once

#include "engine/pdf/PdfExtraction.h"
#include "engine/pdf/PdfTextCache.h"
#include "engine/store/LibraryExtension.h"
#include "foundation/files/CTemporaryFolder.h"

namespace Engine {

// Makes the text and notes of a library's PDFs searchable. Files are read one at a time in the background:
// those that the cache lacks when the library opens, those newly attached, and those that a search finds
// changed.
class PdfIndexer final : public LibraryExtension {
public:
    explicit PdfIndexer(Library& library);
    ~PdfIndexer() override;

    // A slice of idle time; true while another is of use at once.
    bool work();

    void onRecordSaved(Transaction&, const RecordView&, const RecordView& record, TermUpdate) override;
    bool readsChanged(Field field) override { return field == Field::FileAttachments; }
    void onRecordsDeleted(Transaction&, std::span<const int>) override;
    void onFileChanged(Transaction&, int record, const std::string& link) override;
    void searchAttachments(const QueryTerm& term, std::span<const int> candidates,
                           std::unordered_set<int>& hits) override;

private:
    struct Reading {
        std::string link;
        std::string stamp;
        PdfExtraction extraction;
    };

    // The records that use each attached PDF.
    std::map<std::string, std::vector<int>> attachedPdfs() const;
    CPath fileOf(const std::string& link) const;
    // The file's stamp; empty when there is nothing new to read.
    std::string stampIfUnread(const std::string& link);

    bool advance();
    void survey();
    void startReading(const std::string& link);
    void finishReading();
    void readFewChanges(const std::vector<std::string>& links);

    CPath cacheFile() const;
    PdfTextCache& cache();
    void discardCache();

    Library& m_library;
    std::optional<CTemporaryFolder> m_scratch; // Holds the cache of a read-only library.
    std::optional<PdfTextCache> m_cache;
    std::set<std::string> m_waiting; // Links to look at.
    std::optional<Reading> m_reading;
    bool m_surveyDue = true;
    bool m_rebuilt = false;
};

} // namespace Engine
