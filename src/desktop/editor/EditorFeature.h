#pragma once

#include "desktop/shell/features/Feature.h"

class QMGoToDialogController;

// Reference editing: gives each library its editors, and keeps the one Go To panel.
class EditorFeature : public Feature {
public:
    EditorFeature();
    ~EditorFeature() override;

    void initialize() override;
    void attach(ILibraryWindow& library) override;
    void willQuit() override;

private:
    void OnSearchGoTo();

    std::unique_ptr<QMGoToDialogController> m_goTo; // From its first use.
};
