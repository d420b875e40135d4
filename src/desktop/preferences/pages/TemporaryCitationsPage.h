/*
 * Declares the page around arrays indexed by Symbol, so that one number finds a marker's edit
 * field, label and preference alike.
 */
#pragma once

#include "desktop/preferences/PreferencePage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The symbols of temporary citations, with examples of them; symbols that can't be told apart are refused.
class TemporaryCitationsPage : public PreferencePage {
    Q_OBJECT

public:
    // The last entry is the count that sizes the arrays, so new markers go before it. It is not a
    // valid argument to symbolField, which does not check its index.
    enum Symbol { Open, Close, RecordNumber, Prefix, Notes, kSymbols };

    TemporaryCitationsPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QLineEdit& symbolField(Symbol symbol) const { return *m_symbols[symbol]; }
    QCheckBox& useFieldBox() const { return *m_useField; }
    QComboBox& fieldPopup() const { return *m_field; }
    QStringList examples() const;

private:
    // Here field is a position in the popup, not a Field value.
    void show(const std::array<std::wstring, kSymbols>& symbols, bool useField, int field);
    void setExamples();

    std::array<QLineEdit*, kSymbols> m_symbols{};
    QCheckBox* m_useField;
    QComboBox* m_field;
    std::array<QLabel*, 3> m_examples{};
};
