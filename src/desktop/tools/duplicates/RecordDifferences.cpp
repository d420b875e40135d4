#include "desktop/tools/duplicates/RecordDifferences.h"

#include "gateway/FieldNames.h"

std::vector<Field> FindRecordFieldDifferences(const QMRecord& first, const QMRecord& second,
                                              bool onlyWhereFirstHasText)
{
    std::vector<Field> differences;
    for (const auto& [field, label] : GetFieldList("Generic")) {
        if (field == Field::FileAttachments || field == Field::Figure)
            continue;
        const std::wstring& a = first.GetField(field).text();
        if (a != second.GetField(field).text() && !(onlyWhereFirstHasText && a.empty()))
            differences.push_back(field);
    }
    return differences;
}
