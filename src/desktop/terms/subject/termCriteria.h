#pragma once

#include "services/FieldID.h"
#include "services/RecordId.h"

#include <string>
#include <vector>

namespace Quillmark {
class ITransformService;
}

// One term of a subject bibliography, with the references that carry it. Two terms are one when their sort
// keys are equal.
struct termCriteria {
    bool selected = false;
    Field field = Field::None;     // Where it was first found.
    std::vector<RecordId> records; // In the order met, none twice.
    // Both in UTF-8, whose bytes compare as the characters do, where wide text took four times the bytes of
    // most.
    std::string displayText;
    std::string sortKey;
    // Its place among the gathered terms in the order of their keys, which orders them without comparing the
    // keys; -1 for a term that wasn't gathered.
    int keyRank = -1;

    int recordCount() const { return static_cast<int>(records.size()); }

    // The sort key made from the display text, upper-cased, and the display text normalized, its tabs and
    // line breaks inside as "; "; an all-digit key is padded to sort as a number.
    void Normalize();
    // Leading punctuation goes, runs of white space become one, and trailing white space goes.
    static void Normalize(std::wstring& text, bool upperCase);
    // Tabs and line breaks inside become "; ".
    static void RemoveInternalLineBreaks(std::wstring& text);
    // The engine's form of a term of the field, such as "Surname, Given" for a name; then the display text
    // loses one trailing comma.
    void SetUpAuthor(const Quillmark::ITransformService& transform);

    bool operator<(const termCriteria& other) const { return sortKey < other.sortKey; }

    // In the order of their keys, or of their numbers of references and then their keys, ascending or not.
    // Where each has its rank, the ranks are compared rather than the keys.
    static void Sort(std::vector<const termCriteria*>& terms, bool byCount, bool ascending);
};
