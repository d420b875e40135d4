#pragma once

#include "services/FieldID.h"

// Whether a field holds prose, not names, links, codes or numbers.
constexpr bool IsCheckableField(Field field)
{
    switch (field) {
    case Field::Url:
    case Field::FileAttachments:
    case Field::Figure:
    case Field::Isbn:
    case Field::Year:
    case Field::CallNumber:
    case Field::AccessionNumber:
    case Field::Doi:
    case Field::ReadStatus:
    case Field::Rating: return false;
    default: return !IsAuthorField(field);
    }
}
