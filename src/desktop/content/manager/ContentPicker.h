#pragma once

#include "desktop/content/files/ContentFiles.h"

#include <QDialog>

class ContentManagerConntroller;

// Has the user choose one style, filter or connection. Features ask for it through ContentManagerFactory.
class ContentPicker : public QDialog {
public:
    ContentPicker(ContentFiles& files, QWidget* parent);

    // Empty when no row is selected.
    QString chosenName() const;

private:
    ContentManagerConntroller* m_controller;
};
