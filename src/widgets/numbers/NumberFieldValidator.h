#pragma once

#include <QObject>

#include <optional>

class QLineEdit;

// Watches a text field that takes a small whole number. It wipes an entry that is no number as it is typed
// and, when editing ends, puts the default in place of one that is missing or, with an alert, out of range.
class NumberFieldValidator : public QObject {
public:
    struct Rule {
        int minimum = 0;
        int maximum = 1000;
        int defaultValue = 0;
        bool canBeBlank = false;
        // The default is no number: an entry out of range leaves the field blank.
        bool defaultIsBlank = false;
    };

    // The validator lives as long as the field, and replaces one that it had. It runs before what is
    // connected to the field afterwards.
    static void addTextField(QLineEdit* field, const Rule& rule);
    static void addTextField(QLineEdit* field) { addTextField(field, {}); }

    static std::optional<int> validatedNumber(const QLineEdit& field);
    // What the field holds once its editing ends: an entry out of the range gives way to the default.
    static std::optional<int> settledNumber(const QLineEdit& field);
    // For a dialog's OK: tells the user when the field holds no number in the range.
    static bool isValueInRange(QLineEdit& field, int minimum, int maximum);

private:
    NumberFieldValidator(QLineEdit* field, const Rule& rule);

    std::optional<int> settled() const;
    void doTextFieldDidChange(const QString& text);
    void doTextFieldDidEndEdit();

    QLineEdit* m_field;
    Rule m_rule;
    bool m_edited = false; // Typed in since the editing last ended.
};
