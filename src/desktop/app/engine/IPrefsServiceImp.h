#pragma once

#include "services/IPrefsService.h"

namespace Quillmark {

// Keeps what makes two references duplicates in the user's preferences: a flag, and a "1" or "0" for each
// field of the engine's "Find Duplicates Fields" list.
class IPrefsServiceImp : public CBaseObject<IPrefsService> {
public:
    FindDuplicatesSpec GetDefaultFindDuplicates() const override;
    Status GetFindDuplicates(FindDuplicatesSpec& spec) const override;
    Status SetFindDuplicates(const FindDuplicatesSpec& spec) override;
};

} // namespace Quillmark
