#pragma once

#include "services/IDatabaseExtension.h"

#include <QObject>

class ILibraryWindow;

// Changes, moves or copies one field in all the references that the window shows: asks first, changes them
// in one step of the engine with the progress window, then tells how many changed.
class CChangeMoveFieldsController : public QObject {
public:
    using FieldChange = Quillmark::IDatabaseExtension::FieldChange;
    using FieldMove = Quillmark::IDatabaseExtension::FieldMove;

    explicit CChangeMoveFieldsController(ILibraryWindow& library);

    bool isEnabled() const;
    // Offers to save the edits of the shown references; false when the user cancels.
    bool prepare() const;
    // False when nothing ran: declined, cancelled or failed, which has been told.
    bool changeFields(const FieldChange& change) const;
    bool moveFields(const FieldMove& move) const;

private:
    bool confirm(const std::wstring& question) const;
    void showSummary(int changed, int total) const;
    void redisplay() const;

    ILibraryWindow& m_library;
};

// The confirmation, in one pass, so that what the user typed is never read as a placeholder.
std::wstring ChangeFieldsQuestion(const CChangeMoveFieldsController::FieldChange& change, int count,
                                  const std::wstring& library);
std::wstring MoveFieldsQuestion(const CChangeMoveFieldsController::FieldMove& move, int count,
                                const std::wstring& library);
