#pragma once

#include "desktop/editor/table/FieldView.h"
#include "desktop/editor/table/TermCompleter.h"
#include "foundation/text/CStyledString.h"

#include <QTextEdit>

class FieldHighlighter;

// The view of a text field. It is as high as its text, completes terms, opens a link on Ctrl+click, and
// holds nothing that a field can't: pasted text keeps only its character styles.
class QMRefAutoCompleteText : public QTextEdit, public FieldView {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 65536;

    QMRefAutoCompleteText(EditedRecord& record, Field field);

    // Null when the field gets no completion.
    void setAutoCompleteList(const CBasePtr<Quillmark::ITermList>& list);
    // They show until the field is edited, and again when it has been saved.
    void setSearchTerms(const QStringList& terms);
    void setSelectionRange(int start, int length);

    QWidget& widget() override { return *this; }
    void reload(bool anew) override;
    void showReadOnly(bool readOnly) override;
    void selectContents(bool all) override;

signals:
    // For Home and End, when completion has no use for them.
    void jumpToFirstRow();
    void jumpToLastRow();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void pasteAsPlainText();
    // Text typed or pasted plain over a selection takes the style of the selection's first character, as in
    // a word processor, not that of its last, as Qt would: a whole field typed over starts plain unless it
    // started styled. A style chosen before typing has already been given to the selection.
    void insertTyped(const QString& text);
    // False, doing nothing, when there is no selection.
    bool replaceSelection(const QString& text);
    void commit();
    void commitText();
    void forgetEdits();
    void onModificationChanged(bool modified);
    void showSearchTerms();
    void fitHeight();
    // How many characters can replace the selection.
    int room() const;
    void refuseText();
    QString linkUnder(const QMouseEvent& event) const;

    TermCompleter m_completer;
    FieldHighlighter* m_highlighter;
    CBasePtr<Quillmark::ITermList> m_termList;
    CStyledString m_committed; // What the record has of our text.
    QStringList m_searchTerms;
    bool m_isLoading = false;
    bool m_isCommitting = false;
};
