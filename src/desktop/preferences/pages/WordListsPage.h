#pragma once

#include "desktop/preferences/PreferencePage.h"
#include "services/IWordListService.h"

class QLineEdit;
class QListWidget;
class QPushButton;

// Lists of words that the engine keeps: those that changing case leaves alone, or those that sorting skips.
class WordListsPage : public PreferencePage {
    Q_OBJECT

public:
    using List = Quillmark::IWordListService::List;
    struct ListRow {
        List list;
        const char* title; // A string key.
    };

    explicit WordListsPage(std::vector<ListRow> lists);

    void load() override;
    void setDefaults() override;
    bool save() override;

    QStringList words(List list) const;
    // As the user would: types the word and presses Add, when Add is enabled.
    bool addWord(List list, const QString& word);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Editor {
        List list;
        QLineEdit* word;
        QPushButton* add;
        QPushButton* remove;
        QListWidget* words;
    };

    Editor& editorOf(List list);
    const Editor& editorOf(List list) const;
    // The buttons of two lists would share their keys; Return adds a word and Delete removes those chosen.
    void addEditor(const ListRow& row, bool hasKeys);
    void show(Editor& editor, const std::vector<std::string>& words);
    void add(Editor& editor);
    void removeSelected(Editor& editor);
    void updateButtons(Editor& editor);

    std::vector<Editor> m_editors;
};
