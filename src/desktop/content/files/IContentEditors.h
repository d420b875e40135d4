#pragma once

#include "desktop/content/files/ContentKind.h"

#include <QString>

// Opens content files in their editors. The editors' feature offers this through Providers::application();
// a kind that it can't edit has no New or Edit commands.
class IContentEditors {
public:
    virtual bool canEdit(ContentKind kind) const = 0;
    // An untitled file, which is saved into the kind's folder.
    virtual void newDocument(ContentKind kind) = 0;
    // A name, with or without the extension, or a path. A name that no file has opens an untitled one.
    virtual void edit(ContentKind kind, const QString& nameOrPath) = 0;

protected:
    ~IContentEditors() = default;
};

// The style editor offers itself under this name, beside the editor of filters and connections.
class IStyleEditors : public IContentEditors {
protected:
    ~IStyleEditors() = default;
};

// Null when no feature edits that kind.
IContentEditors* EditorsOf(ContentKind kind);
