/*
 * Reads papers, finds the citations in them and writes a paper out formatted. Each scanned file
 * adds its path, manuscript and citation groups to one batch, which the results and the formatting
 * both read. A paper is known by its position in that batch. Scanning and formatting run inside
 * Guard, so a failure comes back as a Status.
 */
#include "engine/scan/ScannedPaper.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/Utf8.h"

namespace Engine {

void ScannedPaper::Batch::add(const CPath& path, OVServices::IProgress* progress)
{
    // Reading and searching finish before any list grows, so a paper that fails in either leaves
    // the three lists equally long.
    auto manuscript = Manuscript::Read(path);
    citations.push_back(FindCitationGroups(manuscript->passages(), progress));
    manuscripts.push_back(std::move(manuscript));
    paths.push_back(path);
}

Status ScannedPaper::ScanFile(std::string_view path, OVServices::IProgress* progress)
{
    return Guard([&] { m_batch.add(std::string(path), progress); });
}

Status ScannedPaper::Rescan(OVServices::IProgress* progress)
{
    return Guard([&] {
        // Built apart and moved in only once every path has been read: if one fails, the earlier
        // results stay.
        Batch batch;
        for (const CPath& path : m_batch.paths)
            batch.add(path, progress);
        m_batch = std::move(batch);
    });
}

std::vector<Quillmark::ScanPaperResult> ScannedPaper::GetScanResults() const
{
    std::vector<Quillmark::ScanPaperResult> results;
    for (int paper = 0; paper < std::ssize(m_batch.citations); ++paper) {
        for (const CitationGroup& group : m_batch.citations[paper]) {
            for (const CitationGroup::Member& member : group.members) {
                if (member.match.isCitation && !member.isNote())
                    results.push_back({Common::ToUTF8(member.text), member.match.records, paper});
            }
        }
    }
    return results;
}

void ScannedPaper::SetStyleName(std::string_view name)
{
    m_styleName = Common::UTF8ToWide(name);
}

Status ScannedPaper::FormatPaper(int index, std::string_view path, OVServices::IProgress* progress)
{
    return Guard([&] {
        Require(index >= 0 && index < std::ssize(m_batch.paths), Status::ScanError);
        const ProgressScope steps(progress, 0, "Formatting the paper...");
        const FormattedPaper paper =
            FormatCitationGroups(m_batch.citations, index, m_styleName, m_startNumber);
        // Only CannotReplaceOpenDatabase is passed on as it is; any other failed write becomes
        // ScanFileError.
        if (Status why = Status::Ok;
            !CFileUtils::write(std::string(path), m_batch.manuscripts[index]->write(paper), &why))
            Fail(why == Status::CannotReplaceOpenDatabase ? why : Status::ScanFileError);
    });
}

} // namespace Engine
