#pragma once

#include <QTextOption>

class QTextDocument;
class QTextEdit;

// How a text breaks its lines: between words, as any does, but anywhere while it holds a word longer than a
// line can be. Qt lays out each line of such a word by looking for the word's end from the line's start
// before it breaks the word, so that a word of n characters, as a long URL, took a time that grew as n
// squared: 160 s for 2,000,000 characters.
QTextOption::WrapMode LineBreaksFor(const QTextDocument& document);

// From now on, whatever its text becomes, the edit breaks its lines as LineBreaksFor says. A change of how
// it breaks them lays out its whole text again.
void BreakOverlongWords(QTextEdit& edit);
