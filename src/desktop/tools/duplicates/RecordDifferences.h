#pragma once

#include "foundation/record/QMRecord.h"

#include <vector>

// The fields, in the order of the Generic type, whose plain text differs between two references by more than
// accents typed as letters in one and as combining marks in the other. The file attachments and the figure,
// whose links never agree, as each reference has files of its own, differ only where one reference has some
// and the other none. With `onlyWhereFirstHasText`, a field counts only when the first reference has text
// there, and the links never count: an update brings no files.
std::vector<Field> FindRecordFieldDifferences(const QMRecord& first, const QMRecord& second,
                                              bool onlyWhereFirstHasText);
