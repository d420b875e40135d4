/*
 * Defines a bag of named values through which text, numbers and object addresses pass by one
 * interface. The interface builds its presence check and its throwing getters on the virtual
 * GetInfo overloads, so an implementation supplies only storage and conversion, as the map-backed
 * class here does. The constants at the end name the entries. The map has no lock, so threads that
 * share a bag must take turns with it.
 */
#pragma once

#include "services/IBase.h"

#include <map>
#include <string>

// The named values that carry a web-service operation's arguments in and its results out. Every value is
// held as wide text; numbers and addresses as their decimal digits.
namespace Transfer {

// kOK must stay 0: the getters test a status as a condition and throw any other value.
enum Result { kOK = 0, kMissingKey = 14, kNoValue = 15 };

class ITransferDetails : public Orvane::IBase {
public:
    // With the map-backed bag, a missing key leaves the caller's variable as it was, in this and
    // the other overloads, so a default set beforehand survives.
    virtual int GetInfo(const char* key, std::string& utf8) const = 0;
    virtual int GetInfo(const wchar_t* key, std::wstring& value) const = 0;
    virtual int GetInfo(const wchar_t* key, long* value) const = 0;
    virtual int GetInfo(const wchar_t* key, void** address) const = 0;
    virtual int SetInfo(const char* key, const char* utf8) = 0;
    // The argument's type picks the overload: a narrow string given with a wide key goes to the
    // address overload below, which stores the pointer's digits and not the text.
    virtual int SetInfo(const wchar_t* key, const wchar_t* value) = 0;
    // The object must outlive every reader; the bag neither owns nor copies it.
    virtual int SetInfo(const wchar_t* key, const void* address) = 0;
    virtual int SetInfo(const wchar_t* key, long value) = 0;

    bool Has(const wchar_t* key) const;
    // Throws the bag's status, as the operations do for a value they must have.
    std::wstring Require(const wchar_t* key) const;
    // A missing key throws kMissingKey, 14, as a plain int, so a caller must catch int and not an
    // exception class.
    long RequireNumber(const wchar_t* key) const;
    // Null both for a missing key and for a stored null address. The digits keep no type, so T
    // must be the type of the pointer that was stored: a base class of it may lie at another
    // address.
    template <class T>
    T* Address(const wchar_t* key) const
    {
        void* address = nullptr;
        return GetInfo(key, &address) == kOK ? static_cast<T*>(address) : nullptr;
    }
};

class ITransferDetailsImp : public CBaseObject<ITransferDetails> {
public:
    static CBasePtr<ITransferDetails> CreateInstance();

    int GetInfo(const char* key, std::string& utf8) const override;
    int GetInfo(const wchar_t* key, std::wstring& value) const override;
    int GetInfo(const wchar_t* key, long* value) const override;
    int GetInfo(const wchar_t* key, void** address) const override;
    int SetInfo(const char* key, const char* utf8) override;
    int SetInfo(const wchar_t* key, const wchar_t* value) override;
    int SetInfo(const wchar_t* key, const void* address) override;
    int SetInfo(const wchar_t* key, long value) override;

private:
    // An entry stays until it is replaced or the bag goes, as nothing here removes one. The number
    // 7 is kept as "7", and the address 0x1000 as "4096".
    std::map<std::wstring, std::wstring> m_values;
};

// Each key in its wide and its UTF-8 form.
#define QM_TRANSFER_KEY(name, text)                                                                          \
    inline constexpr const wchar_t* k##name = L##text;                                                       \
    inline constexpr const char* ak##name = text;

// This line makes kUser, the wide form, and akUser, the UTF-8 one. Both reach the same entry,
// since the narrow overloads widen their key first. The quoted text identifies an entry, not the
// constant's name, so two keys must not share a text.
QM_TRANSFER_KEY(User, "keyUserRecordTransfer")
QM_TRANSFER_KEY(Password, "keyPasswordRecordTransfer")
QM_TRANSFER_KEY(Server, "keyServerRecordTransfer")
QM_TRANSFER_KEY(FileAttachmentsXRPCServiceUrl, "keyFileAttachmentsXRPCServiceUrl")
QM_TRANSFER_KEY(AuthToken, "keyAuthTokenRecordTransfer")
QM_TRANSFER_KEY(Expiration, "keyExpiration")
QM_TRANSFER_KEY(CurrentTime, "keyCurrentTime")
QM_TRANSFER_KEY(UID, "keyUID")
QM_TRANSFER_KEY(TeamGuid, "keyTeamGuid")
QM_TRANSFER_KEY(ReadOnly, "keyReadOnly")
QM_TRANSFER_KEY(GUID, "keyGUID")
QM_TRANSFER_KEY(GUIDs, "keyGUIDs")
QM_TRANSFER_KEY(WithContent, "keyWithContent")
QM_TRANSFER_KEY(RecordMap, "keyRecordMap")
// The calls of the references at "keyRecordMap", written already (a shared pointer to their text), which
// the call takes; null where they are to be written.
QM_TRANSFER_KEY(RecordCalls, "keyRecordCalls")
QM_TRANSFER_KEY(AfterUSN, "keyAfterUSN")
QM_TRANSFER_KEY(BeforeUSN, "keyBeforeUSN")
QM_TRANSFER_KEY(MaxEntries, "keyMaxEntries")
QM_TRANSFER_KEY(IncludeReferences, "keyIncludeReferences")
QM_TRANSFER_KEY(IncludeGroups, "keyIncludeGroups")
QM_TRANSFER_KEY(IncludeGroupSets, "keyIncludeGroupSets")
QM_TRANSFER_KEY(ExcludeExpungedItems, "keyExcludeExpungedItems")
QM_TRANSFER_KEY(GroupName, "keyGroupName")
QM_TRANSFER_KEY(GroupSetName, "keyGroupSetName")
QM_TRANSFER_KEY(Type, "keyType")
QM_TRANSFER_KEY(Spec, "keySpec")
QM_TRANSFER_KEY(ParentGUID, "keyParentGUID")
QM_TRANSFER_KEY(InviteList, "keyInviteList")
QM_TRANSFER_KEY(InviteMessage, "keyInviteMessage")
QM_TRANSFER_KEY(Email, "keyEmail")
QM_TRANSFER_KEY(Token, "keyToken")
QM_TRANSFER_KEY(GroupID, "keyGroupID")
QM_TRANSFER_KEY(SharedLibraryMap, "keySharedLibraryMap")
QM_TRANSFER_KEY(SharedGroupMap, "keySharedGroupMap")
QM_TRANSFER_KEY(SharedUserList, "keySharedUserList")
QM_TRANSFER_KEY(MaxSeats, "keyMaxSeats")
QM_TRANSFER_KEY(FileName, "keyFileName")
QM_TRANSFER_KEY(FileSize, "keyFileSize")
QM_TRANSFER_KEY(FigureName, "keyFigureName")
QM_TRANSFER_KEY(ReferenceGUID, "keyReferenceGUID")
QM_TRANSFER_KEY(FileData, "keyFileData")
QM_TRANSFER_KEY(Message, "keyMessageRecordTransfer")
QM_TRANSFER_KEY(JSONServer, "keyJSONServer")
QM_TRANSFER_KEY(ServiceURL, "keyServiceURL")
QM_TRANSFER_KEY(RequestID, "keyRequestID")
QM_TRANSFER_KEY(Citations, "keyCitations")
QM_TRANSFER_KEY(ErrorCode, "keyErrorCode")
QM_TRANSFER_KEY(ServerErrorCode, "keyServerErrorCode")
QM_TRANSFER_KEY(SyncCurrentTime, "keySyncCurrentTime")
QM_TRANSFER_KEY(FullSyncBefore, "keyFullSyncBefore")
QM_TRANSFER_KEY(RecoverySyncBefore, "keyRecoverySyncBefore")
QM_TRANSFER_KEY(SyncUpdateCount, "keySyncUpdateCount")
QM_TRANSFER_KEY(UpdateCount, "keyUpdateCount")
QM_TRANSFER_KEY(ChunkHighUSN, "keyChunkHighUSN")
QM_TRANSFER_KEY(SyncChunks, "keySyncChunks")
QM_TRANSFER_KEY(UpdateSequenceNum, "keyUpdateSequenceNum")
QM_TRANSFER_KEY(GroupSetID, "keyGroupSetID")
QM_TRANSFER_KEY(QMRecID, "keyQMRecID")
QM_TRANSFER_KEY(StartIndex, "keyStartIndex")
QM_TRANSFER_KEY(ExpungeLimit, "keyExpungeLimit")
QM_TRANSFER_KEY(ActivityList, "keyActivityList")
QM_TRANSFER_KEY(LowUSN, "keyLowUSN")
QM_TRANSFER_KEY(HighUSN, "keyHighUSN")
QM_TRANSFER_KEY(ActivityCount, "keyActivityCount")

#undef QM_TRANSFER_KEY

} // namespace Transfer
