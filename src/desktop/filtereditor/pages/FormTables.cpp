/*
 * Describes the form pages as data, one table per function, which FormPage turns into widgets.
 * Each table is a function-local static, built on the first call and kept until exit, because
 * FormPage holds pointers to the controls in it. In every table, enabledBy is an index into that
 * same table and enabledAt lists positions in the controlling control's options, not the stored
 * values. Adding, removing or moving a control or an option therefore means checking these numbers
 * again.
 */
#include "desktop/filtereditor/pages/FormTables.h"

namespace FormTables {

namespace {

using P = Quillmark::FilterParameter;
using K = FormControl::Kind;

// Author and editor names have the same eight settings, from `first` on.
FormTable namesFrom(P first)
{
    // Relies on the eight parameters having consecutive enumerator values in the order used below.
    // Inserting an enumerator among them would silently bind the later controls to the wrong
    // settings.
    const auto at = [first](int offset) { return static_cast<P>(static_cast<int>(first) + offset); };
    // Positions count from 0 while the stored values count from 1. "Custom text" is stored as 5
    // but sits at position 4, so the custom text fields use enabledAt {4}. Likewise "Put it into a
    // field" is stored as 2 and enables its field popup at position 1.
    return {{
        {.kind = K::Choice,
         .parameter = at(0),
         .label = "Name order:",
         .options = {{"Detect automatically", 1}, {"Last name first", 2}, {"First name first", 3}}},
        {.kind = K::Choice,
         .parameter = at(1),
         .label = "First names:",
         .options = {{"Detect automatically", 1}, {"As initials", 2}, {"As whole names", 3}}},
        {.kind = K::Choice,
         .parameter = at(2),
         .label = "Between names:",
         .options =
             {{"Detect automatically", 1}, {"Semicolon", 2}, {"Comma", 3}, {"Slash", 4}, {"Custom text", 5}}},
        {.kind = K::Text,
         .parameter = at(3),
         .label = "Custom text between names:",
         .enabledBy = 2,
         .enabledAt = {4}},
        {.kind = K::Choice,
         .parameter = at(4),
         .label = "Between last and first name:",
         .options =
             {{"Detect automatically", 1}, {"Comma", 2}, {"Space", 3}, {"Period", 4}, {"Custom text", 5}}},
        {.kind = K::Text,
         .parameter = at(5),
         .label = "Custom text between last and first name:",
         .enabledBy = 4,
         .enabledAt = {4}},
        {.kind = K::Radio,
         .parameter = at(6),
         .label = "Text in parentheses:",
         .options = {{"Leave it out", 1}, {"Put it into a field", 2}}},
        {.kind = K::Field,
         .parameter = at(7),
         .label = "Field for text in parentheses:",
         .enabledBy = 6,
         .enabledAt = {1}},
    }};
}

} // namespace

// The controls write the eight parameters that start at AuthorNameOrder.
const FormTable& FilterAuthorParsingPage()
{
    static const FormTable table = namesFrom(P::AuthorNameOrder);
    return table;
}

// Same controls and same enabling rules as for authors, but starting at EditorNameOrder. A change
// in namesFrom alters both pages.
const FormTable& FilterEditorParsingPage()
{
    static const FormTable table = namesFrom(P::EditorNameOrder);
    return table;
}

// The radio button at index 0 decides which of the four text fields can be used; its first two
// choices need no text and leave all four disabled.
const FormTable& FilterRecLayoutPage()
{
    // The options are listed in display order, so value and position differ. A stored 1, "Ends
    // with this text", is at position 3 and enables the terminating text; a stored 3 is at
    // position 2 and enables both tags.
    static const FormTable table{{
        {.kind = K::Radio,
         .parameter = P::RecordLayout,
         .label = "A record:",
         .options = {{"Begins where the first tag of the file comes again", 0},
                     {"Ends at a blank line", 2},
                     {"Begins and ends with these tags", 3},
                     {"Ends with this text", 1},
                     {"Begins with this text", 4}}},
        {.kind = K::Text, .parameter = P::FirstTag, .label = "First tag:", .enabledBy = 0, .enabledAt = {2}},
        {.kind = K::Text, .parameter = P::LastTag, .label = "Last tag:", .enabledBy = 0, .enabledAt = {2}},
        {.kind = K::Text,
         .parameter = P::TerminatingText,
         .label = "Terminating text:",
         .enabledBy = 0,
         .enabledAt = {3}},
        {.kind = K::Text,
         .parameter = P::LeadingText,
         .label = "Leading text:",
         .enabledBy = 0,
         .enabledAt = {4}},
    }};
    return table;
}

// Everything below the first control depends on its check box, which is at position 1 while it is
// on.
const FormTable& FilterMARCRecsPage()
{
    // The column has two lower limits: smallest applies when loading, so a stored 5 shows the
    // default 8 and a stored 6 stays 6, whereas the range is the rule for the field itself. The
    // accession setting is stored as the words "true" and "false" instead of 1 and 0, and on
    // loading any text other than exactly "true" leaves the box off.
    static const FormTable table{{
        {.kind = K::Delimiter,
         .parameter = P::MarcDelimiter,
         .label = "Process MARC records, with the subfield delimiter"},
        {.kind = K::Number,
         .parameter = P::MarcStartColumn,
         .label = "Data starts in column:",
         .enabledBy = 0,
         .enabledAt = {1},
         .range = {.minimum = 0, .maximum = 1000, .defaultValue = 8},
         .smallest = 6},
        {.kind = K::Check,
         .parameter = P::MarcAccession,
         .label = "Import the control number (001) as the accession number",
         .enabledBy = 0,
         .enabledAt = {1},
         .onText = "true",
         .offText = "false"},
        {.kind = K::Radio,
         .parameter = P::MarcFirstCharacter,
         .label = "First character of a field:",
         .options = {{"FirstCharField", 0}, {"FirstCharData", 1}},
         .enabledBy = 0,
         .enabledAt = {1}},
    }};
    return table;
}

// The four signature texts share one parameter and are told apart by their modifier alone, so each
// entry needs a different one to avoid overwriting another's value.
const FormTable& FilterRefTypePage()
{
    static const FormTable table{{
        {.kind = K::RefType, .parameter = P::DefaultReferenceType, .label = "Default reference type:"},
        {.kind = K::Text,
         .parameter = P::Signature,
         .label = "Database tag:",
         .modifier = Quillmark::FilterChoice::DatabaseTag},
        {.kind = K::Text,
         .parameter = P::Signature,
         .label = "Database text:",
         .modifier = Quillmark::FilterChoice::DatabaseText},
        {.kind = K::Text,
         .parameter = P::Signature,
         .label = "Vendor tag:",
         .modifier = Quillmark::FilterChoice::VendorTag},
        {.kind = K::Text,
         .parameter = P::Signature,
         .label = "Vendor text:",
         .modifier = Quillmark::FilterChoice::VendorText},
    }};
    return table;
}

// The radio button at index 1 enables the field popup at index 2. Here values and positions happen
// to be equal, 0 and 1.
const FormTable& FilterSourceParsingPage()
{
    static const FormTable table{{
        {.kind = K::SourceTag, .parameter = P::SourceTag, .label = "Source tag:"},
        {.kind = K::Radio,
         .parameter = P::KeepUnparsedSource,
         .label = "A source that no row matches:",
         .options = {{"Is left out", 0}, {"Goes whole into a field", 1}}},
        {.kind = K::Field,
         .parameter = P::UnparsedSourceField,
         .label = "Field for the whole source:",
         .enabledBy = 1,
         .enabledAt = {1}},
    }};
    return table;
}

// Each optional credential is a check box followed directly by its text, and the text's enabledBy
// names the index before its own: 8 for the user ID at 9, 10 for the password at 11, 12 for the
// group ID at 13, 14 for the authentication string at 15.
const FormTable& ConnectionSettingsPage()
{
    // A control added above the check boxes shifts all four of those indexes. The boxes have no
    // onText, so they are stored as "1" or "0", and the texts are stored even while their box is
    // off.
    static const FormTable table{{
        {.kind = K::Text, .parameter = P::HostDescription, .label = "Host description:"},
        {.kind = K::Text, .parameter = P::Host, .label = "Host name or address:"},
        // A file without a port searches the standard one, which a field left empty must not turn into 0.
        {.kind = K::Number,
         .parameter = P::Port,
         .label = "Port:",
         .range = {.minimum = 0, .maximum = 65535},
         .blankWhenUnset = true},
        {.kind = K::Text, .parameter = P::DatabaseDescription, .label = "Database description:"},
        {.kind = K::Text, .parameter = P::Database, .label = "Database name:"},
        {.kind = K::Text, .parameter = P::ElementSet, .label = "Element set name:"},
        {.kind = K::RecordSyntax, .parameter = P::RecordSyntax, .label = "Record syntax:"},
        {.kind = K::Encoding, .parameter = P::TextTranslation, .label = "Translation of the records' text:"},
        {.kind = K::Check, .parameter = P::UseUserId, .label = "Send a user ID"},
        {.kind = K::Text, .parameter = P::UserId, .label = "User ID:", .enabledBy = 8, .enabledAt = {1}},
        {.kind = K::Check, .parameter = P::UsePassword, .label = "Send a password"},
        {.kind = K::Secret,
         .parameter = P::Password,
         .label = "Password:",
         .enabledBy = 10,
         .enabledAt = {1}},
        {.kind = K::Check, .parameter = P::UseGroupId, .label = "Send a group ID"},
        {.kind = K::Text, .parameter = P::GroupId, .label = "Group ID:", .enabledBy = 12, .enabledAt = {1}},
        {.kind = K::Check, .parameter = P::UseAuthenticationString, .label = "Send an authentication string"},
        {.kind = K::Secret,
         .parameter = P::AuthenticationString,
         .label = "Authentication string:",
         .enabledBy = 14,
         .enabledAt = {1}},
        {.kind = K::Check, .parameter = P::Batch, .label = "Retrieve records in batches"},
    }};
    return table;
}

// Uses the same parameter as the first control of FilterRefTypePage, without the signature texts.
const FormTable& ConnectionRefTypePage()
{
    static const FormTable table{{
        {.kind = K::RefType,
         .parameter = P::DefaultReferenceType,
         .label = "Reference type of retrieved records:"},
    }};
    return table;
}

} // namespace FormTables
