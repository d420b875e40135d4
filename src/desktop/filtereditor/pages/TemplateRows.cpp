#include "desktop/filtereditor/pages/TemplateRows.h"

namespace TemplateRows {

using Quillmark::FilterParameter;
using Quillmark::TemplateRow;

std::vector<QStringList> Load(const FilterEditorDocument& document, RefType type)
{
    std::vector<QStringList> rows;
    const int count =
        document.GetParamInt(FilterParameter::TemplateRowCount, static_cast<std::uint32_t>(type));
    for (int row = 0; row < count; ++row) {
        const QString tag = document.GetParam(FilterParameter::TemplateTag, TemplateRow(type, row));
        if (!tag.isEmpty())
            rows.push_back({tag, document.GetParam(FilterParameter::TemplateText, TemplateRow(type, row))});
    }
    if (rows.empty())
        rows.push_back({QString(), QString()});
    return rows;
}

void Store(FilterEditorDocument& document, RefType type, const std::vector<QStringList>& rows)
{
    document.SetParamInt(FilterParameter::TemplateRowCount, 0, static_cast<std::uint32_t>(type));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        if (rows[row].value(0).isEmpty())
            continue;
        document.SetParam(FilterParameter::TemplateTag, rows[row].value(0), TemplateRow(type, row));
        document.SetParam(FilterParameter::TemplateText, rows[row].value(1), TemplateRow(type, row));
    }
}

bool HasRows(const FilterEditorDocument& document, RefType type)
{
    return document.GetParamInt(FilterParameter::TemplateRowCount, static_cast<std::uint32_t>(type)) >= 1;
}

} // namespace TemplateRows
