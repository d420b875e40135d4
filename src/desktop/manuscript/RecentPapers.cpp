/*
 * Keeps the recent papers in one preference, as paths joined by semicolons, and drops missing
 * files whenever the list is read.
 */
#include "desktop/manuscript/RecentPapers.h"

#include "platform/settings/PreferenceDomain.h"

#include <QFileInfo>

namespace {

constexpr std::string_view kRecentPapersKey = "filesFormattedPapers";
constexpr int kMaxRecentPapers = 10;

void formattedPapersToPrefs(const QStringList& papers)
{
    PreferenceDomain::application().setValue(kRecentPapersKey,
                                             papers.isEmpty() ? QVariant() : papers.join(';'));
}

} // namespace

QStringList RecentPapers()
{
    QStringList papers =
        PreferenceDomain::application().string(kRecentPapersKey).split(';', Qt::SkipEmptyParts);
    if (papers.removeIf([](const QString& paper) { return !QFileInfo::exists(paper); }) > 0)
        formattedPapersToPrefs(papers);
    return papers;
}

void AddRecentPaper(const CPath& paper)
{
    // The paper goes in front before duplicates are dropped, and the first occurrence is the one
    // kept, so adding B to A, B, C gives B, A, C.
    QStringList papers = QStringList{paper.qstring()} + RecentPapers();
    papers.removeDuplicates();
    formattedPapersToPrefs(papers.mid(0, kMaxRecentPapers));
}
