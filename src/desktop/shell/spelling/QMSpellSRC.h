#pragma once

// The interface of a spelling source (SRC), a target whose text is checked block by block: a reference
// window, a list of references. It finds words with Platform::SpellChecker and shows one by selecting it and
// calling SpellingPanel::showFor.
class QMSpellSRC {
public:
    // Stops being the target, locked or not.
    virtual ~QMSpellSRC();

    virtual void beginSpellCheck() = 0;
    virtual bool spellCheckIsOngoing() const = 0;
    // Both go on to the next misspelling, from the last one or from the next block. True when one is shown.
    virtual bool checkCurrentBlock() = 0;
    virtual bool checkNextBlock() = 0;
    virtual void displaySpellPanel() = 0;
    // Asked when nothing more was found. False means that there is now more to check.
    virtual bool shouldEndSpellCheck() = 0;
    virtual void endSpellCheck() = 0;
    // Finds the next misspelling when no check is under way.
    virtual void doCheckSpelling() {}
};
