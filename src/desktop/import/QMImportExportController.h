#pragma once

#include "desktop/shell/library/ImportMessages.h"

#include <QWidget>

class QComboBox;

// A widget, not a controller, of the choices below the Import panel's file name: the format or filter, what
// to do with duplicates, and the text translation. It begins with those of the last import.
class QMImportExportController : public QWidget {
public:
    QMImportExportController();

    // Also remembers the choices.
    Quillmark::ImportSpec getImportSpec(const CPath& file) const;

private:
    void fillImportOptions();
    int indexOf(const QString& title, int kind) const;
    void selectDefaultOption();
    void onImportOption(int index);

    QComboBox* m_importOptions;
    QComboBox* m_duplicates;
    QComboBox* m_textTranslation;
    QString m_connection; // The one that the user has picked.
};
