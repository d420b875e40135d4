#pragma once

#include <QString>

#include <map>
#include <vector>

// The help pages: one Markdown file each, in one folder. A page says itself which topics it answers, in a
// line before its title, and the contents list every page by that title:
//
//     <!-- topics: Groups | Create From Groups | 1204 -->
//     # Groups
class HelpBook {
public:
    static constexpr char kStartPage[] = "index.md";

    explicit HelpBook(const QString& folder);

    const QString& folder() const { return m_folder; }
    // The start page for a topic that no page answers.
    QString pageFor(const QString& topic) const;
    // A page as Markdown; the start page ends in the contents. Empty when there is no such page.
    QString markdown(const QString& page) const;

private:
    struct Page {
        QString title;
        QString file;
        QString text;
    };

    QString m_folder;
    std::vector<Page> m_pages; // By title.
    std::map<QString, QString> m_contextMap;
};
