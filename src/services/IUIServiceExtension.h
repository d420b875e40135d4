#pragma once

#include "services/IBase.h"
#include "services/IUIServicesCallback.h"

namespace Quillmark {

// Joins the engine to the application's user interface.
class IUIServiceExtension : public Orvane::IBase {
public:
    // Null at quit.
    virtual void SetCallback(CBasePtr<IUIServicesCallback> callback) = 0;
};

} // namespace Quillmark
