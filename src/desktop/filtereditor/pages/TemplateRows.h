#pragma once

#include "desktop/filtereditor/document/FilterEditorDocument.h"

#include <QStringList>

// The template rows of one reference type, each a tag and its field template. A type without rows gives one
// empty row to type into; rows without a tag are not written, and the others keep their places.
namespace TemplateRows {

std::vector<QStringList> Load(const FilterEditorDocument& document, RefType type);
void Store(FilterEditorDocument& document, RefType type, const std::vector<QStringList>& rows);
bool HasRows(const FilterEditorDocument& document, RefType type);
// A field template of one type in the field names of another; the rest of the text stays.
QString Translate(const QString& fields, RefType from, RefType to);

} // namespace TemplateRows
