/*
 * Turns the XML of the settings part into the settings that a document holds, and puts them back
 * into the text of the part. Reading takes the switch for tracked changes and the document
 * variables, and separately the kind of protection that is enforced. Writing starts from the tree
 * that was read and sets new markup for the first two alone, with the text around the root copied
 * as it stands. A variable's value goes through escaped on the way out and unescaped on the way
 * in, so the two must stay exact opposites.
 */
#include "writer/docx/SettingsPart.h"

#include "foundation/text/Utf8.h"
#include "writer/docx/ElementList.h"

#include <cwctype>

namespace Writer {

namespace {

using Word::ProtectionType;

// The file format gives the children of w:settings a fixed order, so a new element can't simply go
// at the end. Both names that WriteSettings sets are here, w:trackRevisions well before w:docVars.
constexpr std::string_view kSettingsOrder[] = {"w:writeProtection",
                                               "w:view",
                                               "w:zoom",
                                               "w:removePersonalInformation",
                                               "w:removeDateAndTime",
                                               "w:doNotDisplayPageBoundaries",
                                               "w:displayBackgroundShape",
                                               "w:printPostScriptOverText",
                                               "w:printFractionalCharacterWidth",
                                               "w:printFormsData",
                                               "w:embedTrueTypeFonts",
                                               "w:embedSystemFonts",
                                               "w:saveSubsetFonts",
                                               "w:saveFormsData",
                                               "w:mirrorMargins",
                                               "w:alignBordersAndEdges",
                                               "w:bordersDoNotSurroundHeader",
                                               "w:bordersDoNotSurroundFooter",
                                               "w:gutterAtTop",
                                               "w:hideSpellingErrors",
                                               "w:hideGrammaticalErrors",
                                               "w:activeWritingStyle",
                                               "w:proofState",
                                               "w:formsDesign",
                                               "w:attachedTemplate",
                                               "w:linkStyles",
                                               "w:stylePaneFormatFilter",
                                               "w:stylePaneSortMethod",
                                               "w:documentType",
                                               "w:mailMerge",
                                               "w:revisionView",
                                               "w:trackRevisions",
                                               "*",
                                               "w:docVars",
                                               "w:rsids",
                                               "m:mathPr",
                                               "w:attachedSchema",
                                               "w:themeFontLang",
                                               "w:clrSchemeMapping",
                                               "w:doNotIncludeSubdocsInStats",
                                               "w:doNotAutoCompressPictures",
                                               "w:shapeDefaults",
                                               "w:decimalSymbol",
                                               "w:listSeparator"};
// A value that isn't listed, such as "none", becomes ProtectionType::None in ReadProtection.
constexpr std::pair<std::string_view, ProtectionType> kProtections[] = {
    {"trackedChanges", ProtectionType::RevisionsOnly},
    {"comments", ProtectionType::CommentsOnly},
    {"forms", ProtectionType::FormFieldsOnly},
    {"readOnly", ProtectionType::ReadingOnly}};

// A variable's value writes a control character as _x000D_, and so an underscore that would be read as one.
constexpr std::size_t kEscapeLength = 7;

// The length is tested first, since the closing underscore is looked up by its index. "_x000D_"
// passes; "_x0D_" is too short and stays plain text.
bool startsWithEscape(std::wstring_view text)
{
    return text.size() >= kEscapeLength && text.starts_with(L"_x") && text[kEscapeLength - 1] == L'_' &&
           std::ranges::all_of(text.substr(2, 4), [](wchar_t digit) { return std::iswxdigit(digit); });
}

std::wstring unescaped(std::wstring_view text)
{
    std::wstring plain;
    while (!text.empty()) {
        const bool isEscape = startsWithEscape(text);
        plain += isEscape ? static_cast<wchar_t>(std::stoi(std::wstring(text.substr(2, 4)), nullptr, 16))
                          : text.front();
        // What an escape gives isn't looked at again: "_x005F_x000D_" gives an underscore for its
        // first seven characters and then "x000D_" as it stands, so the value is a literal
        // "_x000D_".
        text.remove_prefix(isEscape ? kEscapeLength : 1);
    }
    return plain;
}

std::wstring escaped(std::wstring_view text)
{
    std::wstring safe;
    // Moves on by one character even after an escape. Of a literal "_x000D_" only the first
    // underscore is replaced, which gives "_x005F_x000D_", and unescaped turns that back.
    for (; !text.empty(); text.remove_prefix(1)) {
        // Control characters are those below the space, so a tab becomes _x0009_. These and the
        // underscore fit in the four digits that startsWithEscape expects.
        if (text.front() < L' ' || startsWithEscape(text))
            safe += QString::asprintf("_x%04X_", static_cast<unsigned>(text.front())).toStdWString();
        else
            safe += text.front();
    }
    return safe;
}

} // namespace

Settings ReadSettings(const XmlElement& root)
{
    Settings settings{.trackRevisions = root.flag("w:trackRevisions").value_or(false)};
    // Variables keep the order of the file, and two with the same name both stay. Only the value
    // is unescaped, because WriteSettings escapes only the value.
    if (const XmlElement* variables = root.child("w:docVars")) {
        for (const XmlElement& variable : variables->children) {
            settings.variables.push_back({Common::UTF8ToWide(variable.localAttribute("name")),
                                          unescaped(Common::UTF8ToWide(variable.localAttribute("val")))});
        }
    }
    return settings;
}

ProtectionType ReadProtection(const XmlElement& root)
{
    const XmlElement* protection = root.child("w:documentProtection");
    const std::string_view enforced = protection ? protection->localAttribute("enforcement") : "";
    // Protection that is described but not enforced counts as none. A missing element gives an
    // empty string and returns here too, which is why the next statement can use the pointer
    // unchecked.
    if (enforced != "1" && enforced != "true" && enforced != "on")
        return ProtectionType::None;
    return ValueNamed(kProtections, protection->localAttribute("edit")).value_or(ProtectionType::None);
}

std::string WriteSettings(const XmlTree& original, const Settings& settings)
{
    std::string variables;
    for (const auto& [name, value] : settings.variables)
        variables +=
            "<w:docVar" + XmlAttribute("w:name", name) + XmlAttribute("w:val", escaped(value)) + "/>";
    ElementList list(original.root(), kSettingsOrder);
    list.set("w:trackRevisions", settings.trackRevisions ? "<w:trackRevisions/>" : "");
    // With no variables the string is empty, so that no w:docVars without children is made.
    list.set("w:docVars", variables.empty() ? "" : "<w:docVars>" + variables + "</w:docVars>");
    return original.textBefore(original.root()) + list.markup() + original.textAfter(original.root());
}

} // namespace Writer
