/*
 * Reads a folder of Markdown files once, in the constructor, and answers lookups from memory
 * afterwards. The topics lines fill two maps, from topic to file and from topic to section
 * heading, and are then cut from the text that is shown. A caller asks for a topic's page and
 * section first, then for that page's Markdown.
 */
#include "sharedkit/HelpBook.h"

#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"

#include <QRegularExpression>

HelpBook::HelpBook(const QString& folder) : m_folder(folder)
{
    const QRegularExpression topicsLine("^<!-- topics:(.*)-->$", QRegularExpression::MultilineOption);
    // The leading line break is matched because the search starts right at the end of a topics
    // line: only a heading on the very next line counts.
    const QRegularExpression sectionLine("\\n## (.+)$", QRegularExpression::MultilineOption);
    const QRegularExpression titleLine("^# (.+)$", QRegularExpression::MultilineOption);
    for (const CPath& path : CDir(folder)) {
        const QString file = path.get_item(CPath::item_name).qstring();
        if (!file.endsWith(".md"))
            continue;
        // A file that can't be read still becomes a page, with an empty title and text.
        QString text = QString::fromStdString(CFileUtils::read(path).value_or(""));
        for (auto lines = topicsLine.globalMatch(text); lines.hasNext();) {
            const QRegularExpressionMatch line = lines.next();
            const QRegularExpressionMatch section =
                sectionLine.match(text, line.capturedEnd(), QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
            // "Groups | Create From Groups | 1204" gives three topics, trimmed of the spaces
            // around the bars.
            for (const QString& topic : line.captured(1).split('|')) {
                // emplace keeps an existing entry, so the first file read that names a topic stays
                // its page.
                m_contextMap.emplace(topic.trimmed(), file);
                if (section.hasMatch())
                    m_sections.emplace(topic.trimmed(), section.captured(1).trimmed());
            }
        }
        // Only now, since the offsets of the matches above refer to the uncut text.
        text.remove(topicsLine);
        m_pages.push_back({titleLine.match(text).captured(1), file, text});
    }
    std::ranges::sort(m_pages, [](const Page& a, const Page& b) {
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
}

QString HelpBook::pageFor(const QString& topic) const
{
    // The match is exact, letter case included.
    const auto found = m_contextMap.find(topic);
    return found == m_contextMap.end() ? kStartPage : found->second;
}

QString HelpBook::sectionFor(const QString& topic) const
{
    const auto found = m_sections.find(topic);
    return found == m_sections.end() ? QString() : found->second;
}

QString HelpBook::markdown(const QString& page) const
{
    const auto found = std::ranges::find(m_pages, page, &Page::file);
    if (found == m_pages.end())
        return {};
    // A start page that is the only page gets no contents, as the list would be empty.
    if (page != kStartPage || m_pages.size() == 1)
        return found->text;
    QString text = found->text + "\n## " + qLocalString("Contents") + "\n\n";
    for (const Page& other : m_pages) {
        // The link is the bare file name, which is also the key that this method looks pages up
        // by.
        if (other.file != kStartPage)
            text += "- [" + other.title + "](" + other.file + ")\n";
    }
    return text;
}
