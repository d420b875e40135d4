#pragma once

#include <QString>

#include <map>
#include <vector>

// The help pages: one Markdown file each, in one folder. A page says itself which topics it answers, in a
// line before its title, and the contents list every page by that title. A line of topics before a section's
// heading names topics that the section answers:
//
//     <!-- topics: Groups | Create From Groups | 1204 -->
//     # Groups
//     ...
//     <!-- topics: Smart Groups -->
//     ## Smart Groups
class HelpBook {
public:
    static constexpr char kStartPage[] = "index.md";

    explicit HelpBook(const QString& folder);

    const QString& folder() const { return m_folder; }
    // The start page for a topic that no page answers.
    QString pageFor(const QString& topic) const;
    // The heading of the section of that page that answers the topic; empty for the whole page.
    QString sectionFor(const QString& topic) const;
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
    std::map<QString, QString> m_sections;
};
