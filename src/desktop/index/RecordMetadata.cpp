#include "desktop/index/RecordMetadata.h"

#include "foundation/record/QMRecord.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IRefTypeService.h"

namespace {

constexpr Field kContributors[] = {Field::Author, Field::SecondaryAuthor, Field::TertiaryAuthor,
                                   Field::SubsidiaryAuthor, Field::TranslatedAuthor};

// A type that the table no longer has is described as Generic.
const Quillmark::ReferenceType& typeOf(const QMRecord& record)
{
    const CBasePtr<Quillmark::IRefTypeService> types = GetRefTypeService();
    const Quillmark::ReferenceType* type = types->GetReferenceType(record.GetReferenceType());
    if (!type)
        type = types->GetReferenceType(RefType::Generic);
    if (!type)
        throw std::runtime_error("The table of reference types has no Generic type.");
    return *type;
}

} // namespace

QVariantMap MetadataOf(const QMRecord& record)
{
    const auto text = [&](Field field) { return QString::fromStdWString(record.GetField(field).text()); };
    const Quillmark::ReferenceType& type = typeOf(record);

    QVariantMap metadata;
    metadata["RefType"] = QString::fromStdString(type.name);
    metadata["Authors"] = QStringList{text(Field::Author)};
    QStringList contributors;
    for (const Field field : kContributors) {
        if (!text(field).isEmpty())
            contributors << text(field);
    }
    metadata["Contributors"] = contributors;
    metadata["RefID"] = text(Field::RecordNumber);
    metadata["Year"] = text(Field::Year);
    metadata["City"] = text(Field::PlacePublished);
    metadata["Keywords"] = QStringList{text(Field::Keywords)};
    metadata["Language"] = QStringList{text(Field::Language)};
    metadata["Publisher"] = QStringList{text(Field::Publisher)};
    metadata["Title"] = text(Field::Title);

    QString displayName = QString::fromStdWString(FirstAuthor(record.GetField(Field::Author).text()));
    if (!text(Field::Year).isEmpty())
        displayName += (displayName.isEmpty() ? "" : ", ") + text(Field::Year);
    metadata["DisplayName"] = displayName + ": \" " + text(Field::Title) + "\" ";
    metadata["Abstract"] = text(Field::Abstract);

    QString contents;
    for (const Quillmark::FieldLabel& field : type.fields)
        contents += text(field.field) + ' ';
    metadata["Contents"] = contents;
    return metadata;
}
