#pragma once

// The whole object model. A header that only holds its pointers still needs the classes, to release them.
#include "wordapi/Application.h"
#include "wordapi/Document.h"
#include "wordapi/Field.h"
#include "wordapi/Format.h"
#include "wordapi/Keys.h"
#include "wordapi/Range.h"
