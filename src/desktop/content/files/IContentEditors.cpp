#include "desktop/content/files/IContentEditors.h"

#include "desktop/shell/features/Providers.h"

IContentEditors* EditorsOf(ContentKind kind)
{
    IContentEditors* editors = kind == ContentKind::Style ? Providers::application().find<IStyleEditors>()
                                                          : Providers::application().find<IContentEditors>();
    return editors && editors->canEdit(kind) ? editors : nullptr;
}
