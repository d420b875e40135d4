#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What a filter or connection file says of itself: its name, what it is based on, its category, its dates
// and comments. A filter also has a full name.
class ConnectionAboutPage : public EditorPage {
public:
    ConnectionAboutPage();

    void LoadData(FilterEditorDocument& document) override;
    void StoreData(FilterEditorDocument& document) override;

private:
    // Its name and dates, which a save changes.
    void showFile(const FilterEditorDocument& document);

    QPointer<FilterEditorDocument> m_pDoc;
    QLabel* m_strName;
    QLabel* m_fullNameLabel;
    QLineEdit* m_strFullName;
    QLineEdit* m_strBasedOn;
    QLineEdit* m_strCategory;
    QLabel* m_strCreated;
    QLabel* m_strModified;
    QPlainTextEdit* m_strComments;
};
