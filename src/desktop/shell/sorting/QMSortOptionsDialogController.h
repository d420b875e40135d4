#pragma once

#include "foundation/search/SortSpec.h"

#include <QDialog>

class QComboBox;

// A dialog that edits a sort specification: up to five keys, and the language by which texts compare. Modal
// to its parent's window; read sortSpec() once it is accepted.
class QMSortOptionsDialogController : public QDialog {
    Q_OBJECT

public:
    QMSortOptionsDialogController(const SortSpec& spec, bool permitDefaultLocale, QWidget* parent);

    SortSpec sortSpec() const;

private:
    struct Level {
        QComboBox* field;
        QComboBox* order;
    };

    Level createLevel(const SortSpec::SortItem& key);
    void loadLanguages(const std::wstring& locale, bool permitDefaultLocale);

    std::vector<Level> m_levels;
    QComboBox* m_language = nullptr;
};
