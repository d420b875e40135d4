#include "foundation/pdf/PopplerPage.h"

#include <poppler-qt6.h>

void QuietPoppler()
{
    static const bool quiet =
        (Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, {}), true);
    (void)quiet;
}

std::unique_ptr<Poppler::Page>
PageWithoutFreeTextNotes(const Poppler::Document& document, int index,
                         const std::function<void(const Poppler::Annotation&)>& read)
{
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return page;
    for (std::unique_ptr<Poppler::Annotation>& annotation :
         read ? page->annotations() : page->annotations({Poppler::Annotation::AText})) {
        if (read)
            read(*annotation);
        if (annotation->subType() == Poppler::Annotation::AText &&
            static_cast<const Poppler::TextAnnotation&>(*annotation).textType() ==
                Poppler::TextAnnotation::InPlace)
            page->removeAnnotation(annotation.release());
    }
    return page;
}

std::unique_ptr<Poppler::Page> PageWithoutNotes(const Poppler::Document& document, int index)
{
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return page;
    for (std::unique_ptr<Poppler::Annotation>& annotation : page->annotations(
             {Poppler::Annotation::AText, Poppler::Annotation::ALine, Poppler::Annotation::AGeom,
              Poppler::Annotation::AHighlight, Poppler::Annotation::AInk})) {
        // A squiggly underline is no note of ours: it is drawn as the file has it.
        if (annotation->subType() == Poppler::Annotation::AHighlight &&
            static_cast<const Poppler::HighlightAnnotation&>(*annotation).highlightType() ==
                Poppler::HighlightAnnotation::Squiggly)
            continue;
        page->removeAnnotation(annotation.release());
    }
    return page;
}
