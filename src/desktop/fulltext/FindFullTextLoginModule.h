#pragma once

#include "foundation/files/CDLL.h"

#include <string>

class QWidget;

// The sign-in window of find full text, a shared object of its own (login/) since it alone uses Qt WebEngine,
// whose libraries would take a good part of every launch: it is loaded the first time the window is needed.
class FindFullTextLoginModule {
public:
    static CPath DefaultPath();

    explicit FindFullTextLoginModule(CPath path = DefaultPath());

    // True when the user signed in. When the window can't be loaded the user is told why, with the loader's
    // reason, and the answer is false, as when the sign-in is cancelled; the next call tries again.
    bool runDlg(const std::wstring& address, bool withCancelButton, QWidget* parent);

private:
    // The object's one export, "FindFullTextLogin".
    using RunDlg = bool(const wchar_t* address, bool withCancelButton, QWidget* parent);

    CPath m_path;
    CDLL m_module;
    RunDlg* m_runDlg = nullptr;
};
