/*
 * Copies what a connection says about its server into plain strings and flags, once, at
 * construction, so that the filter is not needed afterwards. Server parameters are trimmed and may
 * have a default; login values are taken as they are, and only when their flag is set.
 */
#include "engine/remote/ServerSettings.h"

#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"

#include <QUrl>

using Parameter = Quillmark::FilterParameter;

namespace Engine {

namespace {

constexpr std::string_view kDefaultPort = "210";
constexpr std::string_view kFullRecords = "F";

} // namespace

ServerSettings::ServerSettings(const Quillmark::IFilter& connection)
{
    const auto text = [&](Parameter id, std::string_view fallback = {}) {
        // A blank value counts as missing: a port of " " becomes "210".
        const std::string value(Common::Trim(connection.text(id)));
        return value.empty() ? std::string(fallback) : value;
    };
    // Not trimmed, so that spaces at the ends of a password survive.
    const auto flagged = [&](Parameter flag, Parameter id) {
        return connection.number(flag) != 0 ? connection.text(id) : std::string();
    };
    host = text(Parameter::Host);
    port = text(Parameter::Port, kDefaultPort);
    database = text(Parameter::Database);
    recordSyntax = text(Parameter::RecordSyntax);
    elementSet = text(Parameter::ElementSet, kFullRecords);
    batch = connection.number(Parameter::Batch) != 0;
    isMarc = !connection.text(Parameter::MarcDelimiter).empty();
    userName = flagged(Parameter::UseUserId, Parameter::UserId);
    password = flagged(Parameter::UsePassword, Parameter::Password);
    group = flagged(Parameter::UseGroupId, Parameter::GroupId);
    authenticationString = flagged(Parameter::UseAuthenticationString, Parameter::AuthenticationString);
}

bool ServerSettings::isWebAddress() const
{
    // Lower case is for the comparison only; host keeps its spelling.
    const QString address = ToQString(host).toLower();
    return address.startsWith("http://") || address.startsWith("https://");
}

std::string ServerSettings::shownHost() const
{
    // A host that is no web address is returned unchanged.
    return isWebAddress() ? QUrl(ToQString(host)).host().toStdString() : host;
}

} // namespace Engine
