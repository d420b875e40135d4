#pragma once

#include <QValidator>

// For a field that takes a file's name: a slash that is typed or pasted becomes a hyphen.
class FileNameFormatter : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int&) const override
    {
        text.replace('/', '-');
        return Acceptable;
    }
};
