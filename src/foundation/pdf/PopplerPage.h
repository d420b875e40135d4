#pragma once

#include <functional>
#include <memory>

namespace Poppler {
class Annotation;
class Document;
class Page;
} // namespace Poppler

// What is wrong with a file is told to the user, not to the terminal: Poppler's remarks on the files that it
// reads are dropped, for the whole process. Called before a document is read.
void QuietPoppler();

// A page of `document` without its free-text notes, for reading its text or drawing it: Poppler lays out the
// text of a free-text note that has no appearance of its own, and may do so for ever (one a point wide, whose
// text holds a control character). `read`, when given, sees each of the page's annotations first. Removing a
// note destroys it, so that the document loses those notes. Null for a damaged page whose free-text notes
// Poppler can't take off.
std::unique_ptr<Poppler::Page>
PageWithoutFreeTextNotes(const Poppler::Document& document, int index,
                         const std::function<void(const Poppler::Annotation&)>& read = {});

// A page of `document` without the annotations that are drawn as notes over it (text, free-text, line,
// square, circle, highlight, underline, strike-out and ink ones), for drawing the others, such as form
// fields, stamps and attached files, under the notes. Removing them destroys them, and a page that keeps a
// free-text note is null, as above.
std::unique_ptr<Poppler::Page> PageWithoutNotes(const Poppler::Document& document, int index);
