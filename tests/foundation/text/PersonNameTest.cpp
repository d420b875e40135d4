/*
 * Parses names typed in many orders into surname, given name, suffix and a corporate flag, then
 * derives initials from the parsed parts. Both tests go through PersonName::Parse, so a change to
 * how a line is divided can also change the initials.
 */
#include "foundation/text/PersonName.h"

#include "foundation/text/Utf8.h"

#include <gmock/gmock.h>

using Common::ToUTF8;

TEST(PersonName, IsTakenApartHoweverItWasTyped)
{
    // Expected parts are written as surname|given|suffix. Lower-case particles join the surname
    // when they stand before it, but stay with the given name when they are typed after the comma.
    // A comma at the end marks a corporate name, whose inner commas are kept.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"Smith, Jane A.", "Smith|Jane A.|"},
        {L"  Jane  A. Smith ", "Smith|Jane  A.|"},
        {L"Smith J. A.", "Smith|J. A.|"},
        {L"Aristotle", "Aristotle||"},
        {L"", "||"},
        {L", Jane", "Jane||"},
        {L"Jan van der Berg", "van der Berg|Jan|"},
        {L"van der Berg, Jan", "van der Berg|Jan|"},
        {L"Van der Berg", "Van der Berg||"},
        {L"Berg, Jan van der", "Berg|Jan van der|"},
        {L"Robert De Niro", "De Niro|Robert|"},
        {L"Van Morrison", "Morrison|Van|"},
        {L"José Ortega y Gasset", "Ortega y Gasset|José|"},
        {L"bell hooks", "hooks|bell|"},
        {L"King, Martin Luther, Jr.", "King|Martin Luther|Jr."},
        {L"King, Jr., Martin", "King|Martin|Jr."},
        {L"King Jr., Martin", "King|Martin|Jr."},
        {L"Martin King, Jr.", "King|Martin|Jr."},
        {L"Henry Ford III", "Ford|Henry|III"},
        {L"Лев Толстой", "Толстой|Лев|"},
        {L"山田 太郎", "山田|太郎|"},
        {L"ヤマダ タロウ", "ヤマダ|タロウ|"},
        {L"Centers for Disease Control, Atlanta, ", "Centers for Disease Control, Atlanta||corporate"},
    };
    for (const auto& [line, parts] : cases) {
        const PersonName name = PersonName::Parse(line);
        EXPECT_EQ(ToUTF8(name.surname) + '|' + ToUTF8(name.given) + '|' + ToUTF8(name.suffix) +
                      (name.corporate ? "corporate" : ""),
                  parts);
        // The inverted form must be stable: reading it back and inverting again gives the same
        // line.
        EXPECT_EQ(PersonName::Parse(name.inverted()).inverted(), name.inverted());
    }
}

TEST(PersonName, GivesInitials)
{
    // The spelled column has both flags on and the tight one both off. JA is read as two initials
    // but IAN as one name; van der and 太郎 are kept whole, and a combining accent or a leading ʿ
    // stays with its letter.
    const struct {
        const wchar_t* line;
        const char *spelled, *tight;
    } cases[] = {
        {L"Smith, Jane A", "J. A.", "JA"},
        {L"Smith, J.A.", "J. A.", "JA"},
        {L"Smith, JA", "J. A.", "JA"},
        {L"SMITH, IAN", "I.", "I"},
        {L"Sartre, Jean-Paul", "J.-P.", "JP"},
        {L"Sartre, J.-P.", "J.-P.", "JP"},
        {L"Berg, Jan van der", "J. van der", "J van der"},
        {L"Zola, E\u0301mile", "E\u0301.", "E\u0301"},
        {L"smith, jane", "J.", "J"},
        {L"山田, 太郎", "太郎", "太郎"},
        {L"Abū Zayd, \u02BFAbd al-Raḥmān", "\u02BFA. al-Raḥmān", "\u02BFA al-Raḥmān"},
    };
    for (const auto& [line, spelled, tight] : cases) {
        EXPECT_EQ(ToUTF8(PersonName::Parse(line).initials(true, true)), spelled);
        EXPECT_EQ(ToUTF8(PersonName::Parse(line).initials(false, false)), tight);
    }
}
