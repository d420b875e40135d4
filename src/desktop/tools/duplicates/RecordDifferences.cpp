/*
 * Walks the Generic field list, compares the plain text of both references and collects the fields
 * that differ, in list order.
 */
#include "desktop/tools/duplicates/RecordDifferences.h"

#include "foundation/text/Composition.h"
#include "gateway/FieldNames.h"

std::vector<Field> FindRecordFieldDifferences(const QMRecord& first, const QMRecord& second,
                                              bool onlyWhereFirstHasText)
{
    std::vector<Field> differences;
    for (const auto& [field, label] : GetFieldList("Generic")) {
        const std::wstring& a = first.GetField(field).text();
        const std::wstring& b = second.GetField(field).text();
        if (field == Field::FileAttachments || field == Field::Figure) {
            if (!onlyWhereFirstHasText && a.empty() != b.empty())
                differences.push_back(field);
        } else if (a != b && Common::Composed(a) != Common::Composed(b) &&
                   !(onlyWhereFirstHasText && a.empty())) {
            // An accented letter as one character against a letter plus combining mark is unequal
            // as it stands but equal once composed, so it doesn't get here.
            differences.push_back(field);
        }
    }
    return differences;
}
