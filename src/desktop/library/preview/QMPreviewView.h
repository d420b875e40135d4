#pragma once

#include "services/RecordId.h"

#include <QTextBrowser>

// Shows one reference as the current output style formats it.
class QMPreviewView : public QTextBrowser {
    Q_OBJECT

public:
    QMPreviewView();

    // An empty id, or a failure, shows a notice.
    void showRecord(const RecordId& id);
    // Holds for the references shown later too. No terms switch it off.
    void enableSearchHighlight(const QStringList& terms);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void replaceText(const QTextDocument& text);
    // Into `text`; a notice to show instead if it can't.
    std::wstring format(QTextDocument& text) const;
    void writeNotice(QTextDocument& text, const std::wstring& notice) const;
    void colorLinks(QTextDocument& text) const;
    void performSearchHighlight();

    RecordId m_record;
    QStringList m_searchTerms;
    bool m_showsNotice = false;
};
