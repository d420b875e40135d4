#pragma once

#include "desktop/search/SearchChoice.h"
#include "foundation/text/QtText.h"

#include <QComboBox>

// A pop-up of search choices. Only the user's choosing sends signals.
template <class Id>
class ChoicePopup : public QComboBox {
public:
    explicit ChoicePopup(const QString& accessibleName) { setAccessibleName(accessibleName); }

    // The first item is selected unless one has the wanted id.
    void load(const SearchChoices<Id>& choices, Id wanted)
    {
        const QSignalBlocker quiet(this);
        if (choices != m_choices) {
            m_choices = choices;
            clear();
            for (const auto& [id, title] : choices) {
                if (isSeparator(id))
                    insertSeparator(count());
                else
                    addItem(ToQString(title));
            }
        }
        const auto found = std::ranges::find(choices, wanted, &SearchChoice<Id>::id);
        setCurrentIndex(found == choices.end() ? 0 : static_cast<int>(found - choices.begin()));
    }

    SearchChoice<Id> chosen() const
    {
        return currentIndex() < 0 ? SearchChoice<Id>{} : m_choices[currentIndex()];
    }

private:
    // The ids that stand for a line in a list of fields.
    static bool isSeparator(Id id)
    {
        constexpr int kSeparator = 20480, kFirstHeading = 20992, kLastHeading = 21248;
        const int number = static_cast<int>(id);
        return number == kSeparator || (number >= kFirstHeading && number <= kLastHeading);
    }

    SearchChoices<Id> m_choices;
};
