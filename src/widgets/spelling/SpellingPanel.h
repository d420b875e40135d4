#pragma once

#include <QDialog>
#include <QPointer>
#include <QTextCursor>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;

// The floating panel that shows a misspelt word with guesses for it. It changes, ignores or learns the word
// itself and then asks for the next; walking the text is its user's job. QDialog::finished tells that it
// closed.
class SpellingPanel : public QDialog {
    Q_OBJECT

public:
    static SpellingPanel& shared();

    // Shows the panel for the word that is selected in `edit`, clear of the word.
    void showFor(QTextEdit& edit);

signals:
    void findNextRequested();

private:
    SpellingPanel();
    void addButtons(QBoxLayout& column);
    void showWord(const QString& word);
    void keepClearOf(const QTextEdit& edit);
    void updateButtons();
    bool canChange() const;
    void change();
    void learn();
    void findNext();

    QPointer<QTextEdit> m_edit;
    QTextCursor m_place; // Follows the word through edits made while the panel is up.
    QString m_word;
    QLabel* m_status;
    QLineEdit* m_replacement;
    QListWidget* m_guesses;
    QPushButton* m_change = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_learn = nullptr;
};
