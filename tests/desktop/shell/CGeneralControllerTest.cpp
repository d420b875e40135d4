/*
 * Sends a message to a controller and checks the answer it leaves there. The handler shows a
 * warning with the message's buttons, the alert script presses one by its title, and the result
 * comes back in the same message object.
 */
#include "desktop/shell/controllers/CGeneralController.h"

#include "support/AlertScript.h"

using namespace Controller;

namespace {

struct Discard : Message<1> {
    Buttons buttons;
    Answer answer = Answer::Ok;
};

class Asker : public CGeneralController {
public:
    Asker() { Listen(&Asker::onDiscard); }

private:
    void onDiscard(Discard& message) { message.answer = DisplayWarning(L"Discard?", message.buttons); }
};

TEST(CGeneralController, AnswersByTheButtonsMeaningNotItsPlace)
{
    AlertScript alerts;
    const Asker asker;
    // Yes stands in both a YesNo and a NoYes set, so an answer worked out from a button's position
    // would fail here: pressing "Yes" under NoYes must give Answer::Yes.
    const std::tuple<Buttons, const wchar_t*, Answer> cases[] = {
        {Buttons::YesNo, L"No", Answer::No},
        {Buttons::NoYes, L"Yes", Answer::Yes},
        {Buttons::YesNoCancel, L"Cancel", Answer::Cancel},
        {Buttons::RetryCancel, L"Retry", Answer::Retry},
    };
    for (const auto& [buttons, title, answer] : cases) {
        alerts.answer(title);
        Discard message{.buttons = buttons};
        asker.messages().Send(message);
        EXPECT_EQ(message.answer, answer);
    }
}

} // namespace
