#pragma once

#include "desktop/filtereditor/document/FilterEditorDocument.h"

#include <QStringList>

#include <array>

// The search fields of a connection, a row each: the field's name, as "name*suffix" when it has a suffix,
// then its Bib-1 attributes, types 1 (Use) to 6 (Completeness).
namespace SearchAttributeRows {

using Attributes = std::array<QString, 6>;

// Pairs of a slash, a type, a slash and a value, in any order; a later pair of a type wins.
Attributes Parse(const QString& text);
// All six types, in order, empty values included: "/1/4/2//3//4//5//6/".
QString Format(const Attributes& attributes);

// One empty row for a connection that has none.
std::vector<QStringList> Load(const FilterEditorDocument& document);
// Rows without a field name are dropped, unless every row is one: then nothing is stored and one row stays.
void Store(FilterEditorDocument& document, std::vector<QStringList>& rows);

} // namespace SearchAttributeRows
