#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/spelling/SpellChecker.h"
#include "widgets/Look.h"

#include <QApplication>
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

int openDocuments = 0;

// Lines end at LF or CR, and the last one at the end of the file as well. None when the bytes aren't UTF-8.
std::optional<QStringList> termsOfList(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    static const QRegularExpression lineEnd("[\r\n]");
    QStringList terms;
    // A line without a tab is all term, as term lists export the lists that have no abbreviations.
    for (const QString& line : text.split(lineEnd)) {
        if (const QString term = line.left(line.indexOf('\t')).trimmed(); !term.isEmpty())
            terms << term;
    }
    return terms;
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
    const std::optional<QStringList> terms = termsOfList(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return {qLocalString("“%1” could not be read: %2", name, file.errorString())};
    if (!terms)
        return {qLocalString("“%1” is not UTF-8 text, so no terms were added.", name)};
    if (!Platform::SpellChecker::shared().learnWords(*terms))
        return {qLocalString("The terms of “%1” could not be stored in the dictionary.", name)};
    return {qLocalString("Successfully added %d terms to system dictionary.", terms->size()), true};
}

void closeIfNoDocuments()
{
    if (openDocuments == 0)
        QApplication::quit();
}

void readDocuments(const QStringList& paths)
{
    for (const QString& path : paths) {
        const Report report = addTerms(path);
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
    SetUpLook();
    const QStringList paths = QApplication::arguments().mid(1);
    openDocuments = static_cast<int>(paths.size());
    QTimer::singleShot(kQuitDelay, closeIfNoDocuments);
    QTimer::singleShot(0, [&] { readDocuments(paths); });
    return QApplication::exec();
}
