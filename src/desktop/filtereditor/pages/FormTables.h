#pragma once

#include "desktop/filtereditor/pages/FormPage.h"

// The pages that are forms, one table each.
namespace FormTables {

const FormTable& FilterAuthorParsingPage();
const FormTable& FilterEditorParsingPage();
const FormTable& FilterRecLayoutPage();
const FormTable& FilterMARCRecsPage();
const FormTable& FilterRefTypePage();
const FormTable& FilterSourceParsingPage();
const FormTable& ConnectionSettingsPage();
const FormTable& ConnectionRefTypePage();

} // namespace FormTables
