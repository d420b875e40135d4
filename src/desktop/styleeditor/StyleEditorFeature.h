#pragma once

#include "desktop/content/files/IContentEditors.h"
#include "desktop/shell/features/Feature.h"

#include <QPointer>

class QMStyleEditorController;
class StyleEditorDocument;

// Edits output styles, each in a window of its own: new ones, those chosen in the style manager, and the
// style files that the user opens.
class StyleEditorFeature : public Feature, public IStyleEditors {
public:
    StyleEditorFeature();
    ~StyleEditorFeature() override;

    void initialize() override;
    void storeUnsavedWork(bool ending) override;
    bool canQuit() override;
    void willQuit() override;

    bool canEdit(ContentKind kind) const override { return kind == ContentKind::Style; }
    void newDocument(ContentKind kind) override;
    void edit(ContentKind kind, const QString& nameOrPath) override;

    // The open ones, oldest first.
    std::vector<QMStyleEditorController*> windows() const;

private:
    void show(std::unique_ptr<StyleEditorDocument> document);

    std::vector<QPointer<QMStyleEditorController>> m_windows;
};
