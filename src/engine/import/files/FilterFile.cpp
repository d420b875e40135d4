/*
 * Holds a filter or a connection in memory and answers its settings by parameter and modifier.
 * Load fills m_contents from the file, GetParameter and SetParameter work on it, and save writes a
 * changed copy of it. Secrets go another way: the file only notes that the keychain has one,
 * storedValueOf fetches it when asked, and save moves newly set ones there. The sorted tags are
 * derived from the templates and dropped when a row's tag or the number of rows is set.
 */
#include "engine/import/files/FilterFile.h"

#include "engine/core/Guard.h"
#include "engine/import/files/FilterXml.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "platform/settings/Keychain.h"

#include <set>

namespace Engine {

namespace {

using Parameter = FilterFile::Parameter;

constexpr Parameter kSecrets[] = {Parameter::AuthenticationString, Parameter::Password};
constexpr int kNoIndentation = -1;

bool isSecret(Parameter id)
{
    return std::ranges::count(kSecrets, id) > 0;
}

// A filter or a connection file is some kilobytes; one of its kind never nears this.
constexpr std::uint64_t kLargestFile = std::uint64_t(16) << 20;

// A modifier packs two numbers, the type in the low 16 bits and the row in the high 16: 0x00020005
// is row 2 of type 5.
RefType typeOf(std::uint32_t modifier)
{
    return static_cast<RefType>(modifier & 0xFFFF);
}

int rowOf(std::uint32_t modifier)
{
    return static_cast<int>(modifier >> 16);
}

} // namespace

CBasePtr<FilterFile> FilterFile::Load(const CPath& path)
{
    // Weighed before it is read: what reading one makes of it is many times its length.
    const auto size = CFileUtils::size(path);
    // An unknown size passes, so that the read below can tell a missing file from one that can't
    // be opened.
    Require(!size || static_cast<std::uint64_t>(*size) <= kLargestFile, Status::FileTooLarge);
    const auto xml = CFileUtils::read(path);
    Require(xml.has_value(), path.exists() ? Status::FileAccessDenied : Status::NotFound);
    auto filter = CreateInstance<FilterFile>();
    filter->m_contents = ReadFilterXml(*xml);
    filter->m_path = path;
    filter->m_name = Common::ToUTF8(path.stem());
    // Only a secret is ever left to the keychain: another setting that a file says is there would bring the
    // server's secret into one that the window shows and writes back into the file.
    for (const Parameter secret : std::exchange(filter->m_contents.secretsInKeychain, {})) {
        // Notes only the place, worked out from the server and user just loaded; the keychain
        // isn't read yet. The loop has emptied the list in m_contents, which save fills afresh in
        // its copy.
        if (isSecret(secret))
            filter->m_savedSecrets[secret] = filter->keychainItemOf(secret);
    }
    return filter;
}

CBasePtr<FilterFile> FilterFile::Refused(const CPath& path, Status why)
{
    auto filter = CreateInstance<FilterFile>();
    filter->m_path = path;
    filter->m_name = Common::ToUTF8(path.stem());
    filter->m_refusal = why;
    return filter;
}

void FilterFile::detach(std::string_view name)
{
    // The settings, templates and known keychain places stay as they were loaded.
    m_name = name;
    m_path = {};
}

void FilterFile::save(const CPath& path)
{
    Contents written = m_contents;
    // Done before the file is written, so a keychain that refuses a secret ends the save with the
    // old file untouched. Only the copy loses the secrets; m_contents keeps those that were set.
    moveSecretsToKeychain(written);
    if (Status why = Status::Ok; !CFileUtils::write(path, WriteFilterXml(written), &why))
        Fail(why);
    // Taken over only once the file is written: a failed save leaves the old name and path.
    m_path = path;
    m_name = Common::ToUTF8(path.stem());
}

Status FilterFile::GetParameter(Parameter id, std::uint32_t modifier, std::string& value) const
{
    return Guard([&] {
        value.clear();
        if (m_refusal != Status::Ok && id != Parameter::Name && id != Parameter::Path)
            return m_refusal;
        // A missing value gives an empty string with NoProperty, a stored empty one the same
        // string with Ok.
        const auto found = valueOf(id, modifier);
        value = found.value_or("");
        return found ? Status::Ok : Status::NoProperty;
    });
}

Status FilterFile::SetParameter(Parameter id, std::uint32_t modifier, std::string_view value)
{
    return Guard([&] {
        const RefType type = typeOf(modifier);
        switch (id) {
        case Parameter::Name:
        case Parameter::Path:
        case Parameter::TagCount:
        case Parameter::Tag: break; // They follow from the file and its templates.
        case Parameter::TemplateRowCount:
            m_tags.reset();
            // A count of 3 keeps rows 0 to 2 and erases those from 3 on. Text that is no number
            // counts as 0 and clears the type. A higher count adds no rows.
            std::erase_if(m_contents.templates[type], [&](const auto& row) {
                return row.first >= Common::ParseInteger(value).value_or(0);
            });
            break;
        case Parameter::TemplateTag:
            m_tags.reset();
            // Makes the row if it isn't there, even when rows before it are missing.
            m_contents.templates[type][rowOf(modifier)].tag = value;
            break;
        case Parameter::TemplateText:
            // Names become ids here, by the delimiter set at this moment. With "$" as the
            // delimiter, "$aTitle" splits into the code "$a" and the field Title; setting another
            // delimiter later doesn't parse the text again.
            m_contents.templates[type][rowOf(modifier)].fields =
                FieldTemplate::Parse(value, type, text(Parameter::MarcDelimiter));
            break;
        case Parameter::TagIndentation: setTagIndentation(modifier, value); break;
        default:
            // An emptied secret stays, to hide the one that the keychain still has.
            if (value.empty() && !isSecret(id))
                m_contents.parameters.erase({id, modifier});
            else
                m_contents.parameters[{id, modifier}] = value;
        }
    });
}

std::optional<std::string> FilterFile::valueOf(Parameter id, std::uint32_t modifier) const
{
    switch (id) {
    case Parameter::Name: return m_name;
    case Parameter::Path: return m_path.utf8();
    case Parameter::TemplateRowCount: {
        const auto rows = m_contents.templates.find(typeOf(modifier));
        const bool none = rows == m_contents.templates.end() || rows->second.empty();
        // The highest index plus one, not the number of rows held: rows 0 and 4 give 5, and asking
        // for the tag of row 2 then gives nothing.
        return std::to_string(none ? 0 : rows->second.rbegin()->first + 1);
    }
    case Parameter::TemplateTag:
    case Parameter::TemplateText:
        if (const Row* row = rowAt(modifier))
            return id == Parameter::TemplateTag ? row->tag : row->fields.text(typeOf(modifier));
        return {};
    case Parameter::TagCount: return std::to_string(tags().size());
    case Parameter::Tag:
    case Parameter::TagIndentation: {
        const std::vector<std::string>& all = tags();
        // Ends the list for a caller that counts up until there is no value.
        if (modifier >= all.size())
            return {};
        if (id == Parameter::Tag)
            return all[modifier];
        // A tag without an entry answers -1, which keeps it apart from one whose indentation was
        // set to 0.
        const auto spaces = m_contents.tagIndentations.find(all[modifier]);
        return std::to_string(spaces == m_contents.tagIndentations.end() ? kNoIndentation : spaces->second);
    }
    case Parameter::SearchAttributes:
        // A row without attributes doesn't end the list.
        if (storedValueOf(Parameter::SearchFieldName, modifier))
            return storedValueOf(id, modifier).value_or("");
        [[fallthrough]];
    default: return storedValueOf(id, modifier);
    }
}

std::optional<std::string> FilterFile::storedValueOf(Parameter id, std::uint32_t modifier) const
{
    // What was set in memory goes before the keychain, even when empty. Otherwise a secret just
    // cleared would come back until the next save.
    if (const auto found = m_contents.parameters.find({id, modifier}); found != m_contents.parameters.end())
        return found->second;
    if (const auto item = m_savedSecrets.find(id); item != m_savedSecrets.end()) {
        if (const auto secret = Platform::Keychain::read(item->second.server, item->second.account))
            return secret->toStdString();
    }
    return {};
}

const FilterFile::Row* FilterFile::rowAt(std::uint32_t modifier) const
{
    const auto rows = m_contents.templates.find(typeOf(modifier));
    if (rows == m_contents.templates.end())
        return nullptr;
    const auto row = rows->second.find(rowOf(modifier));
    return row == rows->second.end() ? nullptr : &row->second;
}

void FilterFile::setTagIndentation(std::uint32_t index, std::string_view spaces)
{
    // The index only finds the tag. The indentation is kept under the tag's text, so it stays with
    // its tag when others are added and the places shift.
    const std::vector<std::string>& all = tags();
    Require(index < all.size(), Status::NotFound);
    // Zero is a valid indentation. Blank, negative or non-numeric text removes the entry, and the
    // tag answers -1 again.
    if (const auto count = Common::ParseInteger(Common::Trim(spaces)); count && *count >= 0)
        m_contents.tagIndentations[all[index]] = static_cast<int>(*count);
    else
        m_contents.tagIndentations.erase(all[index]);
}

const std::vector<std::string>& FilterFile::tags() const
{
    // The method is const but fills the cache, hence the lock. The reference it returns holds only
    // until m_tags is next reset.
    const std::scoped_lock lock(m_tagsLock);
    if (m_tags)
        return *m_tags;
    // The set sorts the tags and lists one that several types share only once.
    std::set<std::string> tags;
    for (const auto& [type, rows] : m_contents.templates) {
        for (const auto& [index, row] : rows)
            tags.insert(row.tag);
    }
    // Rows whose tag is still empty add nothing to the list.
    tags.erase("");
    return m_tags.emplace(tags.begin(), tags.end());
}

FilterFile::KeychainItem FilterFile::keychainItemOf(Parameter secret) const
{
    // Host "h", port "210", database "db" and user "ann" give the server "h:210/db" and, for the
    // password, the account "user ann". The authentication string has a fixed account, so the two
    // secrets of one server don't overwrite each other.
    return {ToQString(text(Parameter::Host) + ':' + text(Parameter::Port) + '/' + text(Parameter::Database)),
            secret == Parameter::Password ? ToQString("user " + text(Parameter::UserId)) : "authentication"};
}

void FilterFile::moveSecretsToKeychain(Contents& written)
{
    for (const Parameter secret : kSecrets) {
        const std::string value = text(secret);
        // Takes the value out of the copy that becomes the file. The result tells a secret that
        // was set and emptied from one that nobody touched.
        const bool wasSet = written.parameters.erase({secret, 0}) > 0;
        const auto saved = m_savedSecrets.find(secret);
        if (!value.empty()) {
            const KeychainItem item = keychainItemOf(secret);
            Require(Platform::Keychain::write(item.server, item.account, ToQString(value)),
                    Status::WritePermission);
            m_savedSecrets[secret] = item;
        } else if (wasSet && saved != m_savedSecrets.end()) {
            // Only a secret emptied on purpose is removed. One that the keychain merely failed to
            // give is empty too, but wasn't set, and so keeps its entry.
            Require(Platform::Keychain::remove(saved->second.server, saved->second.account),
                    Status::WritePermission);
            m_savedSecrets.erase(saved);
        }
        // The file then carries the secret's id without its value, and Load knows to look in the
        // keychain.
        if (m_savedSecrets.contains(secret))
            written.secretsInKeychain.push_back(secret);
    }
}

} // namespace Engine
