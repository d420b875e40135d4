#pragma once

#include "foundation/files/CPath.h"
#include "writer/docx/XmlTree.h"
#include "writer/model/Piece.h"

namespace Writer {

// The parts of a document file and the relationships between them. A copy shares the parts' bytes.
// Whatever fails throws.
class Package {
public:
    struct Relationship {
        std::string id;
        std::string type;   // The last word of it, such as "styles".
        std::string target; // A part's name, or an address.
        bool isExternal = false;
    };

    // With no part but the list of content types.
    Package();
    static Package read(const CPath& file);
    // The file is replaced whole, or not at all.
    void write(const CPath& file) const;

    // Names have no leading slash. Null when there is no such part.
    SharedBytes bytes(std::string_view name) const;
    XmlTree parse(std::string_view name, ReadingBudget* budget = nullptr) const;
    void replace(std::string_view name, std::string bytes);

    // Those of the package itself for an empty name.
    std::vector<Relationship> relationshipsOf(std::string_view source) const;
    // The first part that `source` relates to so; empty when there is none.
    std::string relatedPart(std::string_view source, std::string_view type) const;
    // Adds a part, under that name or one like it.
    Relationship add(std::string_view source, std::string_view type, std::string_view name,
                     std::string_view contentType, SharedBytes bytes);
    // Takes out the parts that `source` relates to so, with those that they relate to, and the types that
    // no part left has.
    void removeRelated(std::string_view source, std::string_view type);
    // Only one that is given for that very part; else empty.
    std::string contentTypeOf(std::string_view name) const;
    void setContentType(std::string_view name, std::string_view contentType);

private:
    struct Part {
        std::string name;
        SharedBytes bytes;
    };

    const Part* find(std::string_view name) const;
    static XmlTree parse(const Part& part, ReadingBudget* budget = nullptr);
    static std::vector<Relationship> relationshipsIn(std::string_view source, const Part& list);
    void removeUnusedTypes();

    std::vector<Part> m_parts;
};

} // namespace Writer
