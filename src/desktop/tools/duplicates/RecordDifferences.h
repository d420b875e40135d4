#pragma once

#include "foundation/record/QMRecord.h"

#include <vector>

// The fields, in the order of the Generic type, whose plain text differs between two references; not the
// file attachments or the figure, whose links never agree. With `onlyWhereFirstHasText`, a field counts only
// when the first reference has text there.
std::vector<Field> FindRecordFieldDifferences(const QMRecord& first, const QMRecord& second,
                                              bool onlyWhereFirstHasText);
