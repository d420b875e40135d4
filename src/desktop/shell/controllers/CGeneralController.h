#pragma once

#include "desktop/shell/messages/MessageBus.h"
#include "foundation/failure/Alert.h"

#include <QObject>

class ILibraryWindow;

namespace Controller {

// The buttons of an alert. The first is the default.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, NoYes, RetryCancel };
enum class Answer { Ok, Cancel, Retry, Yes, No };

// Base of the classes that hold a feature's logic. They include no widget: they speak to views and to each
// other through their owner's messages, and to the user through alerts on their owner's window.
class CGeneralController : public QObject {
public:
    // A controller of the application as a whole.
    explicit CGeneralController(QObject* parent = nullptr);
    // A controller of one library, which owns it.
    explicit CGeneralController(ILibraryWindow& library);

    MessageBus& messages() const { return m_messages; }

protected:
    // Listen(&CMyController::onSelectGroup): the member's parameter says which message.
    template <class Self, class Result, class M>
    void Listen(Result (Self::*receive)(M&))
    {
        m_messages.Listen<std::remove_const_t<M>>(this, std::bind_front(receive, static_cast<Self*>(this)));
    }

    Answer DisplayWarning(std::wstring text, Buttons buttons = Buttons::Ok) const;
    Answer DisplayMessage(std::wstring text, Buttons buttons = Buttons::Ok) const;
    // Answers the index of the chosen title.
    int DisplayCustom(Alert::Kind kind, std::wstring text, std::vector<std::wstring> buttonTitles) const;

private:
    Answer display(Alert::Kind kind, std::wstring text, Buttons buttons) const;

    MessageBus& m_messages;
    ILibraryWindow* m_library = nullptr;
};

} // namespace Controller
