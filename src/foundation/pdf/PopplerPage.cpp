#include "foundation/pdf/PopplerPage.h"

#include <poppler-qt6.h>

#include <climits>

void QuietPoppler()
{
    static const bool quiet =
        (Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, {}), true);
    (void)quiet;
}

namespace {

bool isFreeText(const Poppler::Annotation& annotation)
{
    return annotation.subType() == Poppler::Annotation::AText &&
           static_cast<const Poppler::TextAnnotation&>(annotation).textType() ==
               Poppler::TextAnnotation::InPlace;
}

// A squiggly underline is no note of ours: it is drawn as the file has it.
bool isNote(const Poppler::Annotation& annotation)
{
    return annotation.subType() != Poppler::Annotation::AHighlight ||
           static_cast<const Poppler::HighlightAnnotation&>(annotation).highlightType() !=
               Poppler::HighlightAnnotation::Squiggly;
}

// Removes those that `takes` chooses, `read` seeing each first; answers how many free-text notes it removed.
int takeOff(Poppler::Page& page, std::vector<std::unique_ptr<Poppler::Annotation>> annotations,
            const std::function<bool(const Poppler::Annotation&)>& takes,
            const std::function<void(const Poppler::Annotation&)>& read = {})
{
    int freeText = 0;
    for (std::unique_ptr<Poppler::Annotation>& annotation : annotations) {
        if (read)
            read(*annotation);
        if (takes(*annotation)) {
            freeText += isFreeText(*annotation);
            page.removeAnnotation(annotation.release());
        }
    }
    return freeText;
}

// A damaged page may list a note in more places than one, of which a removal takes one, or in none that
// Poppler finds, which takes none: its free-text notes are taken off again while fewer are left at each turn,
// and a page that keeps one is none.
std::unique_ptr<Poppler::Page> withoutFreeTextLeft(std::unique_ptr<Poppler::Page> page)
{
    for (int left = takeOff(*page, page->annotations({Poppler::Annotation::AText}), isFreeText),
             before = INT_MAX;
         left > 0;
         before = left, left = takeOff(*page, page->annotations({Poppler::Annotation::AText}), isFreeText)) {
        if (left >= before)
            return nullptr;
    }
    return page;
}

} // namespace

std::unique_ptr<Poppler::Page>
PageWithoutFreeTextNotes(const Poppler::Document& document, int index,
                         const std::function<void(const Poppler::Annotation&)>& read)
{
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return page;
    const int removed =
        takeOff(*page, read ? page->annotations() : page->annotations({Poppler::Annotation::AText}),
                isFreeText, read);
    return removed > 0 ? withoutFreeTextLeft(std::move(page)) : std::move(page);
}

std::unique_ptr<Poppler::Page> PageWithoutNotes(const Poppler::Document& document, int index)
{
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return page;
    const int removed = takeOff(
        *page,
        page->annotations({Poppler::Annotation::AText, Poppler::Annotation::ALine, Poppler::Annotation::AGeom,
                           Poppler::Annotation::AHighlight, Poppler::Annotation::AInk}),
        isNote);
    return removed > 0 ? withoutFreeTextLeft(std::move(page)) : std::move(page);
}
