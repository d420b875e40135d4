#pragma once

#include "web/TransferDetails.h"

#include <QObject>

#include <functional>

class CSharedGroupSet;
class CSyncController;
class ILibraryWindow;
namespace QMWebSync {
struct SharedItem;
}

// Does for a library's share dialog what it asks (SharingMessages.h): calls the online service with the
// stored account, and tells the user what failed. Keeps the groups pane's set of the groups that others share
// with the account.
class SharingController : public QObject {
    Q_OBJECT

public:
    SharingController(ILibraryWindow& library, CSyncController& sync);

    // The library as a whole, or one of its groups once the online library has it; may tell the user why not.
    void shareLibrary();
    void shareGroup(const std::string& groupId, const std::wstring& name);
    // Its page on the online service's site, signed in.
    void openSharedGroup(const QMWebSync::SharedItem& group);
    // Null without a groups pane.
    CSharedGroupSet* sharedGroups() const { return m_sharedGroups; }

private:
    using Bag = CBasePtr<Transfer::ITransferDetails>;

    // Runs the work with a bag that names the group, if there is one. False when it failed, having said why.
    bool run(const std::string& groupId, const std::function<void(const Bag&, bool group)>& work);
    // Empty when the group isn't in the online library yet.
    std::string groupGuid(const std::string& groupId) const;

    void registerSharedGroups(const CSyncController& sync);

    ILibraryWindow& m_library;
    CSyncController& m_sync;
    CSharedGroupSet* m_sharedGroups = nullptr; // The groups controller's.
};
