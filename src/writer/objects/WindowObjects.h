#pragma once

#include "writer/objects/OpenDocument.h"

namespace Writer {

// With its selection and its view.
Word::WindowPtr MakeWindow(OpenDocumentPtr document);

} // namespace Writer
