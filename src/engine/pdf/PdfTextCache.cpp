/*
 * Stores each PDF's text in an SQLite table, with its link as the key and a stamp that tells
 * whether the file has changed since.
 */
#include "engine/pdf/PdfTextCache.h"

#include "foundation/files/CFileUtils.h"

namespace Engine {

PdfTextCache::PdfTextCache(const CPath& file) : m_sql(file, Connection::Mode::Create)
{
    // Without synchronous writes a power cut can damage the file, which a cache can afford.
    // auto_vacuum has to be set before the first table is created; it gives the space of deleted
    // texts back.
    m_sql.execute("PRAGMA synchronous = OFF; PRAGMA secure_delete = ON; PRAGMA auto_vacuum = FULL;"
                  "CREATE TABLE IF NOT EXISTS pdf_text (link TEXT PRIMARY KEY, stamp TEXT NOT NULL, text "
                  "TEXT NOT NULL)");
}

std::string PdfTextCache::StampOf(const CPath& pdf)
{
    const auto size = CFileUtils::size(pdf);
    const auto time = GetFileTime(pdf);
    // The space keeps size and time apart: 12 and 34 must not give the same stamp as 123 and 4.
    return size && time ? std::to_string(*size) + ' ' + std::to_string(time->time_since_epoch().count()) : "";
}

bool PdfTextCache::isCurrent(const std::string& link, const std::string& stamp)
{
    return m_sql.text("SELECT stamp FROM pdf_text WHERE link = ?", link) == stamp;
}

void PdfTextCache::store(const std::string& link, const std::string& stamp, std::string_view text)
{
    m_sql.run("INSERT OR REPLACE INTO pdf_text VALUES (?, ?, ?)", link, stamp, text);
}

void PdfTextCache::remove(const std::string& link)
{
    m_sql.run("DELETE FROM pdf_text WHERE link = ?", link);
}

void PdfTextCache::keepOnly(const std::set<std::string>& links)
{
    // Gathered first, so that no row is deleted while the query is still reading the table. One
    // transaction then spares a separate commit for each link.
    std::vector<std::string> unused;
    for (Rows rows = m_sql.query("SELECT link FROM pdf_text"); rows.next();) {
        if (std::string link(rows.text(0)); !links.contains(link))
            unused.push_back(std::move(link));
    }
    m_sql.run("BEGIN");
    for (const std::string& link : unused)
        remove(link);
    m_sql.run("COMMIT");
}

bool PdfTextCache::textMatches(const std::string& link, const std::function<bool(std::string_view)>& test)
{
    Rows rows = m_sql.query("SELECT text FROM pdf_text WHERE link = ?", link);
    // An empty text belongs to a file that is still being read or gave none, and counts as no
    // match whatever the test.
    return rows.next() && !rows.text(0).empty() && test(rows.text(0));
}

} // namespace Engine
