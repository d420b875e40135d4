#pragma once

#include "foundation/files/CPath.h"

#include <QString>

// What the programs under test do in each numbered step, for the tests that kill them to check. A step that
// is acknowledged is done and stored; the one after it may be done or not, but never in part.
namespace Work {

// Records that a step adds, all in one transaction.
inline constexpr int kBatch = 10;
// Every so many steps of the Trash, the Trash is emptied.
inline constexpr int kEmptyingStep = 4;
// Records that edits go to, by turns.
inline constexpr int kTargets = 5;
// And attachments, so that none reaches the most that a record may hold.
inline constexpr int kAttachTargets = 2000;

inline bool isEmptying(int step)
{
    return step % kEmptyingStep == kEmptyingStep - 1;
}

inline QString batchTitle(int step, int item)
{
    return QString("Batch %1 #%2").arg(step).arg(item);
}

inline QString batchLabel(int step)
{
    return QString("batch-%1").arg(step);
}

inline QString pdfName(int step, int item)
{
    return QString("%1-%2.pdf").arg(step).arg(item);
}

// And those that Attach File copies in and names after their reference, large enough that the kills often
// come while one is copied.
inline constexpr int kRenamedSize = 4 * 1024 * 1024;

// A file to attach. Its last line, which a file copied in part lacks, ends in the step's number.
inline QByteArray paper(int step, int size = 256 * 1024)
{
    return "%PDF-1.4\n%" + QByteArray(size, 'x') + "\n%%EOF\n%paper " + QByteArray::number(step) + "\n";
}

// The term list that each step of renumbering makes anew, after the Authors list, and the term that it holds.
inline constexpr const char* kLaterList = "Later";

inline QString laterTerm(int step)
{
    return QString("later %1").arg(step);
}

// Every other compression leaves the attachments out, and so compresses a copy of the library, made in the
// temporary folder.
inline bool compressesACopy(int step)
{
    return step % 2 == 1;
}

// The files of one reference that sync replaces, each written anew in every step by another library of the
// account. They are large, so that the kills often come while a copy is made to replace one.
inline constexpr int kReplacedFiles = 4;
inline constexpr int kReplacedSize = 2 * 1024 * 1024;

// The file of each reference that a batch of synced references brings.
inline constexpr int kSyncedFileSize = 48 * 1024;

// A library's first upload goes in many of the sync's calls, of 100 references each, and each later step
// edits, moves to the Trash and adds more than a call's, and deletes some from the Trash for good. The steps
// of a library count from a multiple of kStepsOfALibrary, whose step is the first upload alone.
inline constexpr int kUploaded = 10000;
inline constexpr int kUploadCall = 100;
inline constexpr int kEditedEachSync = 250;
inline constexpr int kAddedEachSync = 250;
inline constexpr int kTrashedEachSync = 30;
inline constexpr int kDeletedEachSync = 20;
// And of those whose uploads the library has no answers for, so many are edited, and so many deleted for
// good.
inline constexpr int kUnansweredEachSync = 5;
inline constexpr int kStepsOfALibrary = 1000;

inline bool isFirstUpload(int step)
{
    return step % kStepsOfALibrary == 0;
}

inline QString addedTitle(int step, int item)
{
    return QString("Added %1 #%2").arg(step).arg(item);
}

inline CPath otherLibrary(const CPath& files)
{
    return files / "Other.qmk";
}

// The PDF that notes are saved into, a file of the library's data folder, and the text of each step's note.
inline CPath notedPaper(const CPath& dataFolder)
{
    return dataFolder / "PDF/1/paper.pdf";
}

inline QString noteText(int step)
{
    return QString("Note %1").arg(step);
}

} // namespace Work
