#pragma once

#include "engine/import/files/FilterFile.h"
#include "engine/import/filter/LinePattern.h"
#include "engine/import/filter/NameParser.h"
#include "foundation/text/TextCase.h"

namespace Engine {

// A tag of a record, by its index in FilterRules::tags, with its text and that of its continuation lines.
struct TaggedLine {
    int tag;
    std::string text;

    bool operator==(const TaggedLine&) const = default;
};

// The settings of a filter, in the form in which they are applied.
struct FilterRules {
    static constexpr int kNoTag = -1;

    struct Row {
        LinePattern pattern;
        int rank; // Its place among the rows; a type's own come before Generic's.
    };

    // A row that is only a quoted literal. An empty one stands for any text, but yields to those that aren't.
    struct TypeSelector {
        std::string text;
        RefType type;
    };

    struct Tag {
        std::string text;
        int indentation = 0;      // That a line needs to continue it.
        Field list = Field::None; // The field of names, keywords or addresses that takes all its text.
        std::vector<TypeSelector> selectors = {};
        std::map<RefType, std::vector<Row>> rows = {};

        // The type's own, or else those of Generic, which so serve every type.
        std::span<const Row> rowsFor(RefType type) const;
    };

    struct FieldEditing {
        std::vector<std::string> omitted;
        Orvane::TextCases letterCase = Orvane::TextCases::None;
    };

    explicit FilterRules(const Quillmark::IFilter& filter);

    bool isMarc() const { return !marcDelimiter.empty(); }
    const NameParser& namesOf(Field field) const;
    // Whether a line that continues the tag is a further entry. Where names come one to a line, so do the
    // other lists, unless indentation shows that an entry was wrapped.
    bool isFurtherEntry(const Tag& tag, int indentation) const;

    std::vector<Tag> tags;
    RefType defaultType;

    Quillmark::FilterChoice::Layout layout;
    int firstTag = kNoTag;
    int lastTag = kNoTag;
    std::string boundaryText; // The terminating or the leading text.

    std::string marcDelimiter;
    int marcStartColumn;
    Quillmark::FilterChoice::FirstCharacter marcFirstCharacter;

    int sourceTag = kNoTag;
    Field unparsedSourceField = Field::None;

    NameParser authors;
    NameParser editors;
    std::map<Field, FieldEditing> fieldEditing;
    std::vector<std::wstring> keptPhrases; // From a change of case.

private:
    // Adds it if need be.
    int indexOf(std::string_view tag);
    void readTemplates(const FilterFile::Contents& contents);
    void readLayout(const Quillmark::IFilter& filter);
    void readControlNumberRule(const Quillmark::IFilter& filter);
    void readIndentations(const FilterFile& filter);
    void readFieldEditing(const FilterFile::Contents& contents);
};

// Whether a field has one entry to a line.
bool IsListField(Field field);

} // namespace Engine
