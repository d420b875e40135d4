#pragma once

#include "desktop/preferences/PreferencePage.h"
#include "desktop/shell/columns/ColumnLayout.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Which field each column of the reference list shows, under which heading.
class DisplayFieldsPage : public PreferencePage {
    Q_OBJECT

public:
    DisplayFieldsPage();

    void load() override;
    // Stores the default columns at once, as the list's header menu does.
    void setDefaults() override;
    bool save() override;

    QComboBox& fieldPopup(int column) const { return *m_columns[column].field; }
    QLineEdit& headingField(int column) const { return *m_columns[column].heading; }
    // As the user would.
    void chooseField(int column, Field field);
    // Empty columns among the first eight move behind the others; the first column is never empty.
    static void closeUpEmptyColumns(ColumnLayout& layout);

private:
    struct Column {
        QComboBox* field;
        QLineEdit* heading;
    };

    void show(const ColumnLayout& layout);
    void fieldChosen(int column);

    std::array<Column, ColumnLayout::kSlots> m_columns{};
    QCheckBox* m_multipleAuthors;
};
