#pragma once

#include "desktop/content/files/IContentEditors.h"
#include "desktop/shell/features/Feature.h"

#include <QPointer>

class EngineContentFiles;
class FilterEditorDocument;
class QMFilterEditorController;

// Edits import filters and connection files, each in a window of its own: new ones, those chosen in their
// managers, and the files that the user opens.
class FilterEditorFeature : public Feature, public IContentEditors {
public:
    FilterEditorFeature();
    ~FilterEditorFeature() override;

    void initialize() override;
    void storeUnsavedWork(bool ending) override;
    bool canQuit() override;
    void willQuit() override;

    bool canEdit(ContentKind kind) const override;
    void newDocument(ContentKind kind) override;
    void edit(ContentKind kind, const QString& nameOrPath) override;

    // The open ones, oldest first.
    std::vector<QMFilterEditorController*> windows() const;

private:
    static EngineContentFiles& filesOf(ContentKind kind);
    std::unique_ptr<FilterEditorDocument> makeDocument(ContentKind kind) const;
    void show(std::unique_ptr<FilterEditorDocument> document);

    std::vector<QPointer<QMFilterEditorController>> m_windows;
};
