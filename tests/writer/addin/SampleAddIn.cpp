// An add-in that uses every way in which the host and an add-in meet. Its commands write words at the caret.

#include "foundation/failure/Alert.h"
#include "wordapi/AddIn.h"
#include "wordapi/Ribbon.h"
#include "wordapi/Word.h"

#include <QDialog>

#include <dlfcn.h>

#include <iostream>

namespace {

// The index of a name here is what setStyle stores in the document variable and what the ribbon's
// list callbacks take and give back, so a new order would change the meaning of documents already
// saved.
const std::wstring kStyles[] = {L"Author-Date", L"Numbered"};

// Kept with the document, as the real add-in keeps its settings.
constexpr std::wstring_view kStyleVariable = L"Sample.Style";

Word::ApplicationPtr application;
CBasePtr<Office::IRibbonUI> ribbon;
// Counts the delayed writes that have not yet run. Its address also tells ribbonTemplate which
// library this code is in.
int pending = 0;

template <class Function>
Function* ofHost(const char* name)
{
    // A null name opens the running program itself, so the lookup finds the host's function and
    // not this library's export of the same name, which would call itself without end.
    return reinterpret_cast<Function*>(dlsym(dlopen(nullptr, RTLD_LAZY), name));
}

std::filesystem::path ribbonTemplate()
{
    Dl_info self{};
    dladdr(&pending, &self);
    // Links are resolved first, so the template is looked for beside the real library: a link
    // named add-in to sample_addin.so gives sample_addin.xml.
    return std::filesystem::canonical(self.dli_fname).replace_extension("xml");
}

void write(const std::wstring& word)
{
    application->Selection()->TypeText(word + L' ');
}

void writeLater(const std::wstring& word, const std::function<void()>& alongWith = {})
{
    // Raised before the timer starts, so the host sees pending work as soon as the command
    // returns.
    ++pending;
    // The word and the function are captured by value, as the caller's are gone when the timer
    // fires.
    QTimer::singleShot(std::chrono::milliseconds(30), [word, alongWith] {
        application->StartCustomRecord(word);
        write(word);
        if (alongWith)
            alongWith();
        application->EndCustomRecord();
        --pending;
    });
}

int style()
{
    const Word::DocumentPtr document = application->ActiveDocument();
    return document && document->Variables()->Exists(kStyleVariable)
               ? std::stoi(document->Variables()->Item(kStyleVariable)->Value())
               : 0;
}

void setStyle(int index)
{
    const Word::VariablesPtr variables = application->ActiveDocument()->Variables();
    (variables->Exists(kStyleVariable) ? variables->Item(kStyleVariable) : variables->Add(kStyleVariable))
        ->SetValue(std::to_wstring(index));
}

} // namespace

extern "C" {

// Exported like a command but data, so a test can ask the host to run it and see the name refused.
int QMNotAFunction = 0;

// As the real add-in does, it exports one of the host's names too.
Word::Application* wdGetApplicationObject()
{
    return ofHost<Word::GetApplicationObject>("wdGetApplicationObject")();
}

short wdAutoOpen(short)
{
    application = wdGetApplicationObject();
    // The dispatch gives 0 for success, which the comparison turns into the 1 returned here.
    return ofHost<Word::CommandDispatch>("wdCommandDispatch")(Word::kLoadRibbonCommand,
                                                              ribbonTemplate().c_str()) == 0;
}

void wdAutoRemove(short)
{
    application->RemoveAddIn(ribbonTemplate().wstring());
    application = nullptr;
}

bool wdHasPendingWork()
{
    return pending > 0;
}

void QMWriteNow()
{
    write(L"now");
}

void QMWriteLater()
{
    writeLater(L"later");
}

void QMInform()
{
    PresentAlert({.kind = Alert::Kind::Information, .text = L"Finished."});
}

// Tells the program that started the host that the commands before it have run.
void QMTell()
{
    // The flush matters: into a pipe, the line could otherwise wait in the buffer while the host
    // runs on.
    std::cout << "Done." << std::endl;
}

void QMAsk()
{
    PresentAlert({.text = L"Which one?", .buttons = {L"OK", L"Cancel"}});
}

void QMShowDialog()
{
    QDialog dialog;
    dialog.setWindowTitle("Find Citations");
    dialog.exec();
}

void QMOnLoadRibbon(Office::IRibbonUI* loaded)
{
    ribbon = loaded;
}

void QMGetVisible(Office::IRibbonControl* control, bool* visible)
{
    *visible = control->Id().starts_with(L"QM.");
}

void QMGetEnabled(Office::IRibbonControl* control, bool* enabled)
{
    *enabled = control->Context() && !application->ActiveDocument()->ReadOnly();
}

void QMGetLabel(Office::IRibbonControl*, std::wstring* label)
{
    *label = L"Update " + kStyles[style()];
}

void QMOnPressed(Office::IRibbonControl* control)
{
    write(control->Tag());
}

void QMGetStyleCount(Office::IRibbonControl*, int* count)
{
    *count = std::size(kStyles);
}

void QMGetStyleLabel(Office::IRibbonControl*, int index, std::wstring* label)
{
    *label = kStyles[index];
}

void QMGetSelectedStyle(Office::IRibbonControl*, int* index)
{
    *index = style();
}

void QMOnSelectStyle(Office::IRibbonControl*, int index)
{
    // Choosing index 1 writes "Numbered " and then stores 1, within one undo record. The control
    // is invalidated last, so its label is made from the new style.
    writeLater(kStyles[index], [index] {
        setStyle(index);
        ribbon->InvalidateControl(L"QM.Current");
    });
}

} // extern "C"
