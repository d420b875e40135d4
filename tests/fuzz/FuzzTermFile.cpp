/*
 * Puts the bytes into a temporary file, imports it as a list of terms, drops the terms that a list
 * wouldn't take, and then exports and imports the rest twice. A file may be refused, but only with
 * a ConversionError.
 */
#include "engine/terms/ListDefinition.h"
#include "engine/terms/TermFile.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "fuzz/FuzzTargets.h"

#include <QDir>

#include <unistd.h>

namespace Fuzz {

void TermFile(std::string_view bytes)
{
    static const CPath file = QDir::temp().filePath(QString("fuzz-%1-terms.txt").arg(getpid())).toStdString();
    Check(CFileUtils::write(file, std::string(bytes)), "the file can't be written");
    std::vector<Quillmark::Term> terms;
    try {
        terms = Engine::ReadTermFile(file);
    } catch (const StatusError& error) {
        Check(error.status() == Status::ConversionError, "a file that is no text gave another error");
        return;
    }
    // A list takes only these. Spaces around a term's columns go once it is exported.
    std::erase_if(terms, [](const Quillmark::Term& term) { return !Engine::IsValidTermText(term.text); });
    // The first round may still change terms, so equality is asked only of the second, whose terms
    // have been through an export already. A StatusError in either round isn't caught and counts
    // as a fault.
    for (int round = 0; round < 2; ++round) {
        Engine::WriteTermFile(file, terms);
        std::vector<Quillmark::Term> again = Engine::ReadTermFile(file);
        Check(round == 0 || again == terms, "exported terms read back otherwise");
        terms = std::move(again);
    }
}

} // namespace Fuzz
