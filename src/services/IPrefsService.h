#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/Status.h"

#include <vector>

namespace Quillmark {

// What makes two references duplicates.
struct FindDuplicatesSpec {
    bool ignoreSpacingAndPunctuation = true;
    std::vector<Field> fields;
};

// Preferences that the engine asks the application for.
class IPrefsService : public Orvane::IBase {
public:
    virtual FindDuplicatesSpec GetDefaultFindDuplicates() const = 0;
    virtual Status GetFindDuplicates(FindDuplicatesSpec& spec) const = 0;
    virtual Status SetFindDuplicates(const FindDuplicatesSpec& spec) = 0;
};

} // namespace Quillmark
