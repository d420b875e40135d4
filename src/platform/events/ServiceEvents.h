#pragma once

#include "platform/events/EventValue.h"

// What qmservice asks of the desktop application, and the names of the values it sends and gets back.
namespace Services {

inline constexpr Platform::FourCC kEventClass = 'QMsv';

enum Request : Platform::FourCC {
    kStatus = 'STAT',       // Reply: kCanServe and, when false, kMessage.
    kFind = 'FIND',         // kText. Reply: kCitation, the number of hits, when there are any.
    kRowFields = 'RowF',    // kRow. Reply: kAuthor, kYear, kTitle, kLibrary, kRecordId.
    kRowCitation = 'CitF',  // kRow. Reply: kCitation, a temporary citation.
    kRowReference = 'RecF', // kRow. Reply: kCitation, the reference with all its fields, as HTML.
    kHelp = 'Help',         // kHelpTopic: opens the help at that topic.
    kSort = 'SORT',         // kSortField (1 year, 2 title, else author) and kDescending. Reply: kSorted.
    // kPath, a copy of an RTF manuscript to scan in a window, and kPaper, the user's file that it was made
    // of, when it was made of one. Fails when it can't be scanned.
    kScan = 'SCAN',
    // To qmservice, when that window has closed: kPath.
    kScanComplete = 'SCND',
    kSelectionCitation = 'CITE', // Reply: kCitation, of the frontmost library's selection, when it has one.
};

enum Keyword : Platform::FourCC {
    kCanServe = 'STAT',
    kMessage = 'Mess',
    kText = 'TEXT',
    kCitation = 'CITE',
    kRow = 'RIDX',
    kAuthor = 'AUTH',
    kYear = 'YEAR',
    kTitle = 'TITL',
    kLibrary = 'LIBT',
    kRecordId = 'RcID',
    kPath = 'PATH',
    kPaper = 'PAPR',
    kHelpTopic = 'HIDX',
    kSortField = 'fild',
    kDescending = 'desc',
    kSorted = 'okok',
};

} // namespace Services
