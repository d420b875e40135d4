#pragma once

class EditedRecord;
class QMRefItemTable;
class QTextDocument;

// Writes a reference as it goes on paper: its type, then each row's title over its text or its figure.
void WritePrintedReference(QTextDocument& document, EditedRecord& record, const QMRefItemTable& table);
