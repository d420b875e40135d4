#pragma once

#include "desktop/content/files/ContentFiles.h"

#include <QDialog>

class ContentManagerController;

// Has the user choose one style, filter or connection. Features ask for it through ContentManagerFactory.
class ContentPicker : public QDialog {
public:
    // A prompt, where there is one, says above the list why the user is asked.
    ContentPicker(ContentFiles& files, QWidget* parent, const QString& prompt = {});

    // Empty when no row is selected.
    QString chosenName() const;
    // A file that can't be used is not chosen: the user is told why, and the picker stays open.
    void accept() override;

private:
    ContentManagerController* m_controller;
};
