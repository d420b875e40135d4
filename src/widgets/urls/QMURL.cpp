/*
 * Turns text, a signed-in address or a file into a QUrl, decides whether the user must be asked
 * first, and hands it to the desktop; it also makes links of the addresses in a document. The
 * three Launch functions all end in launch and differ in the address that they let the user see.
 * LaunchURL and autoURLDetect both complete addresses with PrependSchemeToURL. The name of the PDF
 * program is fetched once on another thread and shared by its callers.
 */
#include "widgets/urls/QMURL.h"

#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "platform/Workspace.h"

#include <QLabel>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <future>

namespace QMURL {
namespace {

// Compared exactly with QUrl::scheme(), which is lower case however the address was typed. "file"
// isn't here because isHarmless judges files by their type.
constexpr const char* kHarmlessSchemes[] = {"http", "https", "ftp", "gopher", "mailto"};

constexpr struct {
    std::wstring_view start, scheme;
} kImpliedSchemes[] = {{L"www.", L"http://"}, {L"ftp.", L"ftp://"}, {L"gopher.", L"gopher://"}};

// Scripts inherit from the first.
constexpr const char* kProgramTypes[] = {
    "application/x-executable", "application/x-sharedlib",    "application/x-pie-executable",
    "application/x-desktop",    "application/x-java-archive", "application/x-ms-dos-executable",
    "application/x-msi",        "application/x-mswinurl",     "application/x-java-jnlp-file",
    "application/x-shellscript"};

QRegularExpression citationIndexReference()
{
    return QRegularExpression(QRegularExpression::escape(qLocalString("IDS_GOTO_CIX")) + R"(\S+)",
                              QRegularExpression::UseUnicodePropertiesOption);
}

std::wstring firstLink(std::wstring_view text)
{
    const QString trimmed = ToQString(text).trimmed();
    if (const auto reference = citationIndexReference().match(trimmed); reference.capturedStart() == 0)
        return reference.captured().toStdWString();
    return trimmed.simplified().section(' ', 0, 0).toStdWString();
}

bool mayRunAsProgram(const QFileInfo& file)
{
    if (!file.isFile())
        return false;
    // The canonical path follows symbolic links, so the type is that of the target and not one
    // suggested by the link's name.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file.canonicalFilePath());
    // The permission alone says little: on some volumes every document has it.
    if (file.isExecutable() && (type.isDefault() || type.inherits("text/plain")))
        return true;
    return std::ranges::any_of(kProgramTypes, [&](const char* program) { return type.inherits(program); });
}

bool isHarmless(const QUrl& url)
{
    if (url.isLocalFile())
        return url.host().isEmpty() && !mayRunAsProgram(QFileInfo(url.toLocalFile()));
    return std::ranges::find(kHarmlessSchemes, url.scheme()) != std::end(kHarmlessSchemes);
}

bool userAllows(const QUrl& url, const std::wstring& shown)
{
    // The answer is a position in `buttons`, counted from 0, so "Open" must stay second.
    return PresentAlert({.text = wLocalString(
                             url.isLocalFile() ? "IDS_URL_CONFIRM_PROGRAM" : "IDS_URL_CONFIRM_SCHEME", shown),
                         .buttons = {wLocalString("Cancel"), wLocalString("Open")}})
               .button == 1;
}

// An address as the user is told that it can't be opened: its escapes decoded, but for those of "&", which
// keep the character within a value of the query. One that doesn't decode as UTF-8 stays as it is.
std::wstring decoded(const std::wstring& address)
{
    const QString escaped = ToQString(address);
    // "a%26b%20c" is split into "a" and "b%20c", decoded apart, and joined again as "a%26b c".
    QStringList pieces = escaped.split("%26", Qt::KeepEmptyParts, Qt::CaseInsensitive);
    for (QString& piece : pieces) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(piece.toUtf8());
        // Stateless, so that a character cut off at the end of a piece counts as an error. The
        // conversion runs as the QString below is built, and hasError() means something only after
        // that.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            return address;
        piece = text;
    }
    return pieces.join("%26").toStdWString();
}

// `told` is the address in what the user is told when it can't be opened.
void launch(const QUrl& url, const std::wstring& shown, const std::wstring& told)
{
    const bool file = url.isLocalFile();
    // Holds copies, so it can still be called after launch has returned.
    const auto reportFailure = [told, file] {
        PresentError(wLocalString(file ? "IDS_FILE_LAUNCHFAIL" : "IDS_URL_LAUNCHFAIL", told));
    };
    // A missing file must be caught first: mayRunAsProgram is false for it, so isHarmless would
    // let it through. When the user declines the question further down, nothing is reported.
    if (file && !QFile::exists(url.toLocalFile()))
        PresentError(wLocalString("IDS_FILE_MISSING", told));
    else if (!url.isValid() || url.isRelative())
        reportFailure();
    else if (isHarmless(url) || userAllows(url, shown))
        Platform::Workspace::open(url, reportFailure);
}

// Only formats change here, never the text, so the positions of matches found earlier stay valid
// from one link to the next. Merging keeps the rest of the text's formatting.
void makeLink(QTextCursor& cursor, const QRegularExpressionMatch& text, const std::wstring& address)
{
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(ToQString(address));
    cursor.setPosition(static_cast<int>(text.capturedStart()));
    cursor.setPosition(static_cast<int>(text.capturedEnd()), QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(link);
}

} // namespace

void LaunchURL(std::wstring_view text)
{
    const std::wstring address = PrependSchemeToURL(firstLink(text));
    if (address.empty())
        return;
    // QUrl escapes what an address may not hold, and keeps the escapes of reserved characters.
    QUrl url(ToQString(address));
    if (url.isLocalFile() && url.host() == "localhost")
        url.setHost({});
    launch(url, address, decoded(address));
}

void LaunchSignedIn(const std::wstring& address)
{
    const QUrl url(ToQString(address));
    const std::wstring shown =
        url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString().toStdWString();
    launch(url, shown, shown);
}

void LaunchFile(const CPath& file)
{
    launch(QUrl::fromLocalFile(file.canonical().qstring()), file.wide(), file.wide());
}

std::wstring PrependSchemeToURL(std::wstring_view text)
{
    if (text.find(wLocalString("IDS_GOTO_CIX")) != text.npos)
        return CheckForCIXURL(text);
    for (const auto& [start, scheme] : kImpliedSchemes) {
        if (text.starts_with(start) && !HasScheme(text))
            return std::wstring(scheme).append(text);
    }
    return std::wstring(text);
}

bool HasScheme(std::wstring_view text)
{
    // A host and its port are none.
    static const QRegularExpression scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:(?!\d+(/|$)))");
    return scheme.match(ToQString(text)).hasMatch();
}

bool HasRealHost(std::wstring_view address)
{
    // An address without a host, such as a "mailto:" one, answers false too.
    const QString host = QUrl(ToQString(address)).host().toLower();
    return !host.isEmpty() && host != "invalid" && !host.endsWith(".invalid");
}

std::wstring CheckForCIXURL(std::wstring_view text)
{
    const QString whole = ToQString(text);
    const QString marker = qLocalString("IDS_GOTO_CIX");
    if (!whole.contains(marker) || !whole.contains("://"))
        return std::wstring(text);

    // Only the first colon divides: "AB:1:2" gives the database "AB" and the record "1:2". Without
    // a colon the whole body is the record, and the database is "CXS".
    const QString body = whole.section("://", 1).section(marker, 0, 0).trimmed();
    const bool namesDatabase = body.contains(':');
    // The percent sign is exempt, so escapes already there aren't escaped twice: "a%20b" stays,
    // and "a b" becomes "a%20b".
    const auto escaped = [](const QString& value) { return QString(QUrl::toPercentEncoding(value, "%")); };
    return Common::Preferences::strLinksGatewayBaseUrl.value() +
           wLocalString("IDS_GOTO_URL", "record", escaped(namesDatabase ? body.section(':', 0, 0) : "CXS"),
                        escaped(namesDatabase ? body.section(':', 1) : body));
}

bool KludgeCIXUrls(QTextDocument& document)
{
    bool found = false;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const auto& reference : citationIndexReference().globalMatch(document.toPlainText())) {
        found = true;
        const std::wstring address = CheckForCIXURL(reference.captured().toStdWString());
        // A reference that yields no address with a scheme stays plain text, yet still counts as
        // found.
        if (!HasScheme(address))
            continue;
        makeLink(cursor, reference, address);
    }
    cursor.endEditBlock();
    return found;
}

QRegularExpressionMatchIterator FindLinks(const QString& text)
{
    static const QRegularExpression link(
        "(?:" + QRegularExpression::escape(qLocalString("IDS_GOTO_CIX")) +
            R"(|(?<![\w.+-])(?!attached-doc:)(?:[A-Za-z][A-Za-z0-9+.-]*://|mailto:|(?:www|ftp|gopher)\.)))"
            R"(\S*[^\s.,;>\]])",
        QRegularExpression::UseUnicodePropertiesOption);
    return link.globalMatch(text);
}

void autoURLDetect(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (const auto& link : FindLinks(document.toPlainText())) {
        if (const std::wstring address = PrependSchemeToURL(link.captured().toStdWString());
            HasScheme(address))
            makeLink(cursor, link, address);
    }
    KludgeCIXUrls(document);
}

namespace {

const std::shared_future<QString>& defaultPDFApplication()
{
    // The first call starts the thread and later ones share its future, so the name isn't asked
    // for again while the process runs.
    static const std::shared_future<QString> name =
        std::async(std::launch::async, [] {
            return Platform::Workspace::defaultApplicationName("application/pdf");
        }).share();
    return name;
}

} // namespace

void LookUpDefaultPDFApplication()
{
    defaultPDFApplication();
}

std::wstring DefaultPDFApplicationName()
{
    // Waits if the thread isn't done. The reference stays valid because the static future owns the
    // string.
    const QString& name = defaultPDFApplication().get();
    // With no program chosen for PDFs, the desktop's opener picks one.
    return name.isEmpty() ? wLocalString("Default Application") : name.toStdWString();
}

} // namespace QMURL
