/*
 * Holds what the fuzz targets share: the set-up of a process, the check that record XML reads, and
 * the round trip of a manuscript through a formatted copy. SetUp must run before the first input,
 * since it moves the home and temporary folders and binds the engine.
 */
#include "engine/scan/CitationGroups.h"
#include "engine/scan/Manuscript.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXmlReader.h"
#include "fuzz/FuzzTargets.h"
#include "gateway/EngineBinding.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>
#include <unistd.h>

namespace Fuzz {

void SetUp()
{
    // Static, so that the exit handler can use it without a capture, which std::atexit couldn't
    // take. As it is built before the handler is registered, it is destroyed after the handler has
    // run.
    static const QByteArray home =
        QDir::tempPath().toUtf8() + "/quillmark-fuzz-" + QByteArray::number(getpid());
    QDir().mkpath(QString::fromUtf8(home) + "/tmp");
    std::atexit([] { QDir(QString::fromUtf8(home)).removeRecursively(); });
    qputenv("HOME", home);
    qputenv("TMPDIR", home + "/tmp");
    // The XDG folders would take precedence over HOME and lead out of the new home.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "DISPLAY"})
        qunsetenv(variable);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("LC_ALL", "C.UTF-8");
    // QCoreApplication keeps references to these, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // Comes after the environment is set, so that the engine starts with the new home.
    if (!BindEngine(EngineBundlePath()))
        Fail("the engine can't be loaded");
}

bool ReadsBack(std::string_view recordXml)
{
    // The records are dropped; only the result of the reading counts.
    RecordXmlReader reader([](QMRecord&&) { return true; });
    return reader.read(recordXml) == RecordXmlReader::Result::Ok;
}

void FormatManuscript(std::string_view bytes,
                      const std::function<std::unique_ptr<Engine::Manuscript>(std::string_view)>& read)
{
    std::unique_ptr<Engine::Manuscript> manuscript;
    try {
        manuscript = read(bytes);
    } catch (const StatusError& error) {
        // Only these two refusals are expected of a reader; another status is a fault.
        Check(error.status() == Status::ScanInvalidFormat || error.status() == Status::ScanTooLarge,
              "an unreadable document gave another error");
        return;
    }
    Engine::FormattedPaper paper;
    int number = 0;
    // Gives each group a made-up citation and entry: the third becomes "[3]" and "3. A work\rIts
    // note".
    for (const Engine::CitationGroup& group : Engine::FindCitationGroups(manuscript->passages(), nullptr)) {
        ++number;
        paper.citations.push_back({group.places, CStyledString(L"[" + std::to_wstring(number) + L"]")});
        paper.bibliography.push_back(
            {CStyledString(std::to_wstring(number) + L". A work\rIts note"), {0}, {number}});
    }
    // The first reading may refuse its bytes, but the copy comes from a document that was
    // accepted, so here a refusal is a fault.
    try {
        read(manuscript->write(paper));
    } catch (const StatusError&) {
        Fail("the formatted copy can't be read");
    }
}

} // namespace Fuzz
