#pragma once

#include "desktop/filtereditor/pages/FormPage.h"

// The pages that are forms, one table each.
namespace FormTables {

const FormTable& AuthorParsing();
const FormTable& EditorParsing();
const FormTable& RecordLayout();
const FormTable& MarcRecords();
const FormTable& FilterReferenceType();
const FormTable& SourceParsing();
const FormTable& ConnectionSettings();
const FormTable& ConnectionReferenceType();

} // namespace FormTables
