#pragma once

#include "wordapi/Word.h"

// How a citation field carries its XML, in UTF-8: a short one in its code behind the tag, a long one as the
// data of fields nested there.
void SetFieldData(const Word::FieldPtr& field, std::string_view xml);
// Empty when it has none.
std::string GetFieldData(const Word::FieldPtr& field);
