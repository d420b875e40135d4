#pragma once

#include <QString>

#include <cstdint>

class QAbstractItemView;
class QKeyEvent;

// Type-ahead for a list. Keys typed at most half a second apart make up one text.
class QMTableSelectionBehavior {
public:
    // Whether the key types something, as opposed to moving, deleting or being a shortcut.
    static bool isCharacterKeyEvent(const QKeyEvent& event);

    // Selects and shows the first row whose text in the column begins with the typed text, in any case.
    void selectRowIn(QAbstractItemView& table, const QKeyEvent& event, int column);

    // For a list that searches by other means: adds a character key and answers the typed text.
    const QString& preProcessEvent(const QKeyEvent& event);

private:
    QString m_subString;
    std::uint64_t m_lastEventTime = 0;
};
