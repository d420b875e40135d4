/*
 * Checks that both forms of Composed turn a base letter and its combining marks into the single
 * character, where there is one. The wide form answers with a text; the UTF-8 form answers with a
 * view and takes a buffer from the caller.
 */
#include "foundation/text/Composition.h"

#include <gtest/gtest.h>

// Each row: a decomposed text, as macOS exports it, and the text that users type.
TEST(Composition, ComposesWhatIsCanonicallyTheSame)
{
    const struct {
        std::wstring_view decomposed;
        std::wstring_view composed;
    } cases[] = {
        {L"Mu\u0308ller-Lu\u0308denscheidt, Hans-Ju\u0308rgen", L"Müller-Lüdenscheidt, Hans-Jürgen"},
        {L"Dvor\u030Ca\u0301k, Antoni\u0301n", L"Dvořák, Antonín"},
        {L"O\u0308ztu\u0308rk, S\u0327ule", L"Öztürk, Şule"},
        {L"\u03A0\u03B1\u03C0\u03B1\u03B4\u03BF\u0301\u03C0\u03BF\u03C5\u03BB\u03BF\u03C2", L"Παπαδόπουλος"},
        {L"\u0414\u043E\u0441\u0442\u043E\u0435\u0432\u0441\u043A\u0438\u0438\u0306", L"Достоевский"},
        {L"\u1112\u1161\u11AB", L"한"},
        // Marks below come before marks above, whichever was typed first.
        {L"q\u0307\u0323", L"q\u0323\u0307"},
        {L"Straße 🏰", L"Straße 🏰"},
    };
    for (const auto& [decomposed, composed] : cases) {
        EXPECT_EQ(Common::Composed(decomposed), composed);
        // Composing must change nothing the second time.
        EXPECT_EQ(Common::Composed(composed), composed);
    }
}

TEST(Composition, AnswersComposedUtf8InPlace)
{
    std::string buffer;
    for (const std::string_view text : {"", "plain", "Müller", "村上 春樹", "\xC3"}) {
        const std::string_view answer = Common::Composed(text, buffer);
        // Equal text would not show that nothing was copied, so the pointers are compared. Even
        // the lone lead byte C3, which is invalid UTF-8, comes back as the caller's own bytes.
        EXPECT_EQ(answer.data(), text.data()) << text;
        EXPECT_EQ(answer.size(), text.size()) << text;
    }
    EXPECT_EQ(Common::Composed("Mu\xCC\x88ller", buffer), "M\xC3\xBCller");
}
