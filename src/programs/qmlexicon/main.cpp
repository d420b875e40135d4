#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "platform/spelling/SpellChecker.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <iostream>
#include <optional>

// Teaches the spell checker the terms of term lists: the first tab-separated column of each line.
namespace {

using namespace std::chrono_literals;

constexpr auto kCloseDelay = 500ms;
constexpr auto kQuitDelay = 2s;

// Longer than any term, as a line of a file that isn't a term list may be.
constexpr qsizetype kLongestTerm = 255;
// Some million terms: a file larger is no term list, and would be held several times over as it is read.
constexpr qint64 kLargestList = qint64(64) << 20;

int openDocuments = 0;
bool refusedAny = false;

// UTF-16 and UTF-32 by their byte-order mark, UTF-8 with or without one, and other text as Latin-1, which
// older term lists were written in. None for bytes that no text holds.
std::optional<QString> decode(const QByteArray& bytes)
{
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        QString text = decoder.decode(bytes);
        return decoder.hasError() ? std::nullopt : std::optional(std::move(text));
    }
    // No text of one byte a character holds a zero byte, which UTF-8 would decode: UTF-16 without its mark
    // would become terms of every other character, each with a zero between.
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

struct Terms {
    QStringList terms;
    int tooLong = 0; // Lines whose first column is longer than a term.
};

// Lines end at LF or CR, and the last one at the end of the file as well.
Terms termsOfList(const QString& text)
{
    static const QRegularExpression lineEnd("[\r\n]");
    Terms found;
    // A line without a tab is all term, as term lists export the lists that have no abbreviations.
    for (const QString& line : text.split(lineEnd)) {
        const QString term = line.left(line.indexOf('\t')).trimmed();
        if (term.size() > kLongestTerm)
            ++found.tooLong;
        else if (!term.isEmpty())
            found.terms << term;
    }
    return found;
}

struct Report {
    QString text;
    bool added = false;
};

Report addTerms(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {qLocalString("“%1” could not be read: %2", name, file.errorString())};
    // Read up to one byte past the limit, as a device such as /dev/zero has no size and no end.
    const QByteArray bytes = file.read(kLargestList + 1);
    if (file.error() != QFileDevice::NoError)
        return {qLocalString("“%1” could not be read: %2", name, file.errorString())};
    if (bytes.size() > kLargestList)
        return {qLocalString("“%1” is larger than %2 MB, which no term list is, so no terms were added.",
                             name, countText(kLargestList >> 20))};
    const std::optional<QString> text = decode(bytes);
    if (!text)
        return {qLocalString("“%1” is not a text file, so no terms were added.", name)};
    const Terms found = termsOfList(*text);
    const std::optional<int> added = Platform::SpellChecker::shared().learnWords(found.terms);
    if (!added)
        return {qLocalString("The terms of “%1” could not be stored in Quillmark's word list.", name)};
    QString report =
        *added == 0 ? qLocalString("“%1” has no term that Quillmark's word list doesn't have already.", name)
                    : qLocalString("Added %1 term%2 of “%3” to Quillmark's word list.", countText(*added),
                                   getPluralStr(*added), name);
    if (found.tooLong > 0)
        report += " " + qLocalString("%1 line%2 longer than %3 characters, which no term is, %4 passed over.",
                                     countText(found.tooLong), getPluralStr(found.tooLong),
                                     countText(kLongestTerm), getWasWereStr(found.tooLong));
    return {report, true};
}

void closeIfNoDocuments()
{
    if (openDocuments == 0)
        QApplication::exit(refusedAny ? EXIT_FAILURE : EXIT_SUCCESS);
}

void readDocuments(const QStringList& paths)
{
    for (const QString& path : paths) {
        const Report report = addTerms(path);
        refusedAny |= !report.added;
        std::cout << report.text.toStdString() << std::endl;
        PresentAlert({.kind = report.added ? Alert::Kind::Information : Alert::Kind::Warning,
                      .text = L"Lexiconv\n\n" + report.text.toStdWString(),
                      .title = L"Lexiconv"});
        QTimer::singleShot(kCloseDelay, [] { --openDocuments; });
        QTimer::singleShot(kQuitDelay, closeIfNoDocuments);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QApplication::setApplicationName("qmlexicon");
    QApplication::setDesktopFileName("qmlexicon");
    QCommandLineParser options;
    options.setApplicationDescription(qLocalString(
        "Teaches Quillmark's spell checker the terms of term lists: the first tab-separated column of each "
        "line. Exits with status 1 when a file could not be read."));
    options.addHelpOption();
    options.addPositionalArgument("files", qLocalString("The term lists to read."), "file...");
    options.process(application);
    SetUpLook();
    // It ends by itself once the files are read, and with the status that says whether each was.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList paths = options.positionalArguments();
    openDocuments = static_cast<int>(paths.size());
    QTimer::singleShot(kQuitDelay, closeIfNoDocuments);
    QTimer::singleShot(0, [&] { readDocuments(paths); });
    return QApplication::exec();
}
