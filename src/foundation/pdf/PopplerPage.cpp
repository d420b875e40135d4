#include "foundation/pdf/PopplerPage.h"

#include <poppler-qt6.h>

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
