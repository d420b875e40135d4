#pragma once

#include "web/TransferDetails.h"

#include <QObject>

#include <functional>

class ILibraryWindow;

// Does for a library's share dialog what it asks (SharingMessages.h): calls the online service with the
// stored account, and tells the user what failed.
class SharingController : public QObject {
    Q_OBJECT

public:
    explicit SharingController(ILibraryWindow& library);

    // The library as a whole, or one of its groups once the online library has it; may tell the user why not.
    void shareLibrary();
    void shareGroup(const std::string& groupId, const std::wstring& name);

private:
    using Bag = CBasePtr<Transfer::ITransferDetails>;

    // Runs the work with a bag that names the group, if there is one. False when it failed, having said why.
    bool run(const std::string& groupId, const std::function<void(const Bag&, bool group)>& work);
    // Empty when the group isn't in the online library yet.
    std::string groupGuid(const std::string& groupId) const;

    ILibraryWindow& m_library;
};
