/*
 * Reads and writes the template rows of a reference type and rewrites field templates for another
 * type. Rows are addressed by type and index together, and their number is a separate parameter.
 * Stored rows may have gaps, which Load skips, so a grid row's index can differ from its stored
 * one.
 */
#include "desktop/filtereditor/pages/TemplateRows.h"

#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"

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
    // Must precede the writes, since zeroing afterwards would leave the type with a count of 0.
    document.SetParamInt(FilterParameter::TemplateRowCount, 0, static_cast<std::uint32_t>(type));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        // The index still advances: with an empty second row, the first and third go to places 0
        // and 2.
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

// Without the service, without either type, or for equal types, the text comes back unchanged.
QString Translate(const QString& fields, RefType from, RefType to)
{
    const auto types = GetRefTypeService();
    const Quillmark::ReferenceType* source = types ? types->GetReferenceType(from) : nullptr;
    const Quillmark::ReferenceType* target = types ? types->GetReferenceType(to) : nullptr;
    if (!source || !target || from == to)
        return fields;
    // The longest name first, so that "Secondary Title" is not read as "Title".
    std::vector<std::pair<QString, QString>> names;
    for (const auto& [field, label] : source->fields) {
        // A field that the target type has no label for keeps its source name.
        const std::string_view renamed = target->label(field);
        names.emplace_back(ToQString(label), ToQString(renamed.empty() ? std::string_view(label) : renamed));
    }
    std::ranges::sort(names, std::greater(), [](const auto& name) { return name.first.size(); });
    QString translated;
    // Replaced text is not scanned again, so two types that swap names translate correctly.
    for (qsizetype at = 0; at < fields.size();) {
        // An empty name would match everywhere without moving the position on, and the loop would
        // not end.
        const auto name = std::ranges::find_if(names, [&](const auto& name) {
            return !name.first.isEmpty() && QStringView(fields).mid(at).startsWith(name.first);
        });
        if (name == names.end()) {
            translated += fields[at++];
            continue;
        }
        translated += name->second;
        at += name->first.size();
    }
    return translated;
}

} // namespace TemplateRows
