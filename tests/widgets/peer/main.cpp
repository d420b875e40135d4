#include "widgets/styledtext/RecordedMimeData.h"

#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>

#include <iostream>
#include <string>

using namespace PrintStream;

namespace {

// Paragraphs of a few hundred bytes each.
class Paragraphs : public IDataSource {
public:
    explicit Paragraphs(int count) : m_count(count) {}

    bool Begin(IStream& stream) override
    {
        stream.Open({});
        return true;
    }
    bool DoNext(IStream& stream) override
    {
        for (int paragraph = 0; paragraph < m_count; ++paragraph) {
            stream.SetFont({.face = paragraph % 3 ? Face::Italic : Face::Plain});
            stream.Write(std::to_wstring(paragraph) + L". Café λ 😀 ");
            stream.SetFont({});
            stream.Write(std::wstring(200, L'a' + paragraph % 26) + L"\r");
        }
        stream.Close();
        return false;
    }

private:
    int m_count;
};

} // namespace

// The other program in the tests of the clipboard at quit: it copies so many paragraphs, holds a word as its
// selection, as one selected in a window is, says "ready", and quits at the first line of its input.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    Paragraphs paragraphs(std::stoi(argv[1]));
    PutOnClipboard(std::make_unique<RecordedMimeData>(paragraphs));
    QGuiApplication::clipboard()->setText("word", QClipboard::Selection);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    std::cout << "ready" << std::endl;
    return application.exec();
}
