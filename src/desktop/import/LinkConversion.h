#pragma once

#include "services/FieldID.h"

#include <string>

// Answers the field in which a link to a full text belongs, and rewrites the text for it. A file on the disk
// or on the web becomes an attachment, any other address stays one, and what is neither is a note.
Field ConvertLink(std::wstring& text);
