#pragma once

#include "writer/docx/FormatMarkup.h"
#include "writer/docx/Package.h"
#include "writer/model/Document.h"

namespace Writer {

// A document together with the file that it was read from. Saving starts from that file and writes anew
// only the parts whose content has changed. Whatever fails throws a Word::Error worded for the user.
class DocxFile {
public:
    static std::unique_ptr<DocxFile> blank();
    // A template becomes a document.
    static std::unique_ptr<DocxFile> open(const CPath& path);
    explicit DocxFile(Package package);

    Document& document() { return m_document; }
    // The file as it would be saved now.
    Package package() const;
    void save(const CPath& path) const;

private:
    struct StoryPart {
        Story* story;
        std::string type; // Of the relationship to it.
        std::string name; // Empty while the file has no such part.
        std::string before, after;
    };

    void readStyleSheet();
    void readSettings();
    void readStories();
    void reserveIds(const XmlElement& element);
    std::optional<XmlTree> parseRelated(std::string_view type);
    std::string partForWriting(Package& package, const std::string& type) const;

    Package m_package;
    std::string m_mainPart;
    FormatMarkup m_formats;
    Document m_document;
    std::vector<StoryPart> m_storyParts;
    ReadingBudget m_budget; // Of the parts read as it opens.
    std::uint64_t m_stylesRead = 0;
    Settings m_settingsRead;
};

} // namespace Writer
