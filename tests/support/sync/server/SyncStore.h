#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the sync service keeps, in one SQLite file: accounts and their sign-ins, the items of each account's
// library with rising update sequence numbers and tombstones, files, shared libraries and groups, and the
// activity feed.
class SyncStore {
public:
    struct Item {
        std::string guid, kind, name, parent, spec, type, content, owner, checksum, fileName;
        std::int64_t usn = 0, created = 0, updated = 0, size = 0;
        bool expunged = false;
    };
    struct Account {
        std::int64_t id = 0;
        std::string email, uid, name;
    };

    explicit SyncStore(const std::string& file);
    ~SyncStore();
    SyncStore(const SyncStore&) = delete;
    SyncStore& operator=(const SyncStore&) = delete;

    std::mutex lock; // Held for each request.
    // What a request changes is one transaction.
    void begin();
    void commit() noexcept;

    void addAccount(const std::string& email, const std::string& password);
    std::optional<Account> signIn(const std::string& email, const std::string& password);
    std::string issueToken(std::int64_t account, std::int64_t expiration);
    std::optional<Account> accountOfToken(const std::string& token, std::int64_t now);
    // Every sign-in's token is gone, as when the service ends its sessions.
    void endSessions();
    std::optional<Account> accountOfEmail(const std::string& email);
    std::optional<Account> accountOfUid(const std::string& uid);

    // The next update sequence number of the account; within a transaction counted here, and stored as it
    // commits: an update of the account's row for each reference took a thirteenth of the server's time.
    std::int64_t nextUsn(std::int64_t account);
    std::int64_t updateCount(std::int64_t account);
    void put(std::int64_t account, const Item& item);
    std::optional<Item> item(std::int64_t account, const std::string& guid);
    // Items after the number, in its order, at most that many.
    std::vector<Item> itemsAfter(std::int64_t account, std::int64_t usn, int most);
    std::vector<Item> resourcesOf(std::int64_t account, const std::string& reference);
    int count(std::int64_t account, const std::string& kind);
    // The bytes of the files and figures that the account holds.
    std::int64_t resourceBytes(std::int64_t account);

    // Of the account's library, by the person of that e-mail address: its owner or one who shares it.
    void addActivity(std::int64_t account, std::int64_t usn, const std::string& type,
                     const std::string& action, const std::string& guid, const std::string& name,
                     std::int64_t date, const std::string& by);
    struct Activity {
        std::int64_t usn, date;
        std::string type, action, guid, name, by;
    };
    std::vector<Activity> activities(std::int64_t account, std::int64_t after, std::int64_t before);

    struct Member {
        std::string email, token;
        bool readOnly = false, joined = false;
    };
    void invite(const std::string& library, const Member& member);
    bool setMember(const std::string& library, const std::string& token, std::optional<bool> readOnly,
                   bool remove);
    std::vector<Member> members(const std::string& library);
    // The libraries others share with the account's e-mail.
    std::vector<std::pair<std::string, Member>> sharedWith(const std::string& email);
    // The invitations of this address become memberships.
    void join(const std::string& email);

    void shareGroup(const std::string& group, const std::string& name, const std::string& sharer,
                    const std::string& email, bool readOnly);
    bool setGroupMember(const std::string& group, const std::string& email, std::optional<bool> readOnly,
                        bool remove);
    struct SharedGroup {
        std::string guid, name, sharer, email;
        bool readOnly = false;
    };
    std::vector<SharedGroup> sharedGroups(const std::string& group, const std::string& email);

    // Each statement is prepared once, and known again by where its text lies, which stays for the process:
    // comparing the texts themselves took longer than some of the statements.
    class Statements {
    public:
        sqlite3_stmt* prepared(const char* sql);
        void clear();

    private:
        friend class SyncStore;
        sqlite3* m_db = nullptr;
        std::map<const char*, sqlite3_stmt*> m_prepared;
    };

private:
    void run(const char* sql);
    std::int64_t integer(const char* sql);
    static int committed(void* store, sqlite3* db, const char* name, int frames);
    void checkpoint();

    sqlite3* m_db = nullptr;
    Statements m_statements;
    // The accounts' update counts that the open transaction took.
    std::map<std::int64_t, std::int64_t> m_counts;
    // The log's pages go back into the file on a connection and a thread of their own, between requests.
    sqlite3* m_checkpoints = nullptr;
    // The log's size at which its pages go back into the file: 256 MB.
    static constexpr std::int64_t kCheckpointBytes = 256 << 20;
    int m_checkpointFrames = static_cast<int>(kCheckpointBytes / 4096);
    // The thread's checkpoint goes on until a pass of it finds the log grown by no more than a 32nd of that.
    static constexpr int kLeftOver = 32, kPasses = 8;
    std::mutex m_checkpointLock;
    std::condition_variable m_checkpointDue;
    // Due: a checkpoint is asked for; running: it is being made; made: the log's pages but those of the
    // requests since are in the file.
    bool m_due = false, m_running = false, m_made = false, m_ending = false;
    std::thread m_checkpointer;
};
