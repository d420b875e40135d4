#pragma once

#include "services/IAutoCompleteParser.h"

#include <QString>

class QKeyEvent;
class QTextEdit;

// Completes the term that is being typed from a term list: the rest of it appears after the caret, selected,
// so that typing on replaces it. The list's capitals win while a term matches; the user's come back when
// none does.
class TermCompleter {
public:
    TermCompleter(QTextEdit& edit, int maxLength) : m_edit(edit), m_maxLength(maxLength) {}

    // Null switches completion off.
    void setParser(CBasePtr<Quillmark::IAutoCompleteParser> parser);

    // Call these two around whatever the user inserts.
    void willInsert();
    void doAutoComplete();

    // Accepts, rejects or steps on from the completion that is offered. False leaves the key to the edit.
    bool handleKeyDown(const QKeyEvent& key);

private:
    // Positions in the document.
    struct Offer {
        int start = 0;
        int typedEnd = 0;
        int end = 0;
    };

    bool isOffering() const;
    bool insertCompletion(int start, int typedEnd, int replacedEnd, const QString& term);
    void restoreTypedTerm();
    bool accept();
    bool reject();
    bool step(int steps);
    QString textBetween(int start, int end) const;

    QTextEdit& m_edit;
    int m_maxLength;
    CBasePtr<Quillmark::IAutoCompleteParser> m_parser;
    std::optional<Offer> m_offer;
    QString m_typed; // The beginning of the offered term, as the user typed it.
};
