/*
 * Lists the inline shapes of an extent and adds pictures and linked files at its start. A file
 * that can be read as an image becomes one object piece; another becomes a link field whose result
 * is a drawn label with the file's name. Both go into the story under an undo step. The shape
 * handed back is an extent one character long, from which its link field is looked up again on
 * each call.
 */
#include "writer/objects/ShapeObjects.h"

#include "foundation/files/CFileUtils.h"
#include "writer/docx/FileError.h"
#include "writer/model/Fields.h"
#include "writer/objects/RangeObject.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace Writer {

namespace {

// An inch has 72 points and is 0.0254 metres long, which makes about 2834.6 points per metre.
constexpr double kPointsPerMetre = 72 / 0.0254;

// As PNG, unless it comes with bytes that every word processor can read.
Embedded pictureOf(const QImage& image, std::string bytes, float widest)
{
    if (bytes.empty()) {
        QBuffer buffer;
        image.save(&buffer, "PNG");
        bytes = buffer.data().toStdString();
    }
    // An image may carry no resolution, and the lower bound of 1 prevents a division by zero. At
    // 8500 dots per metre, 850 pixels come to about 283 points.
    const float natural = image.width() * kPointsPerMetre / std::max(image.dotsPerMeterX(), 1);
    // Wide images are scaled down to fit and small ones are not enlarged. The height follows the
    // ratio of the pixels: 600 by 300 limited to 450 points becomes 450 by 225.
    const float width = std::min(natural, widest);
    return {std::make_shared<const std::string>(std::move(bytes)), width,
            width * image.height() / image.width()};
}

// What stands in the text for a linked file.
QImage nameplate(const QString& name)
{
    // At this resolution the 32 pixel font comes out at about 10.7 points in the document.
    constexpr int kFontPixels = 32, kMargin = 28, kDotsPerMetre = 8500;
    QFont font;
    font.setPixelSize(kFontPixels);
    QImage image(QFontMetrics(font).size(Qt::TextSingleLine, name) + QSize(2 * kMargin, 2 * kMargin),
                 QImage::Format_RGB32);
    image.fill(QColor(0xF3F4F6));
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextSingleLine, name);
    // Set after the text is drawn, so that only the frame is grey.
    painter.setPen(QPen(Qt::gray, 4));
    painter.drawRect(image.rect());
    painter.end();
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    return image;
}

Piece objectPiece(const Surroundings& around, Embedded object)
{
    Piece piece = around.piece(Piece::Kind::Object);
    piece.embedded = std::make_shared<const Embedded>(std::move(object));
    return piece;
}

class ShapeObject : public CBaseObject<Word::InlineShape> {
public:
    explicit ShapeObject(const Extent& character) : m_character(character) {}

    Word::RangePtr Range() override
    {
        // For a linked file the range is the whole field, code included, so deleting it does not
        // leave the field behind without its picture.
        return new RangeObject(link() ? m_character.at(link()->whole()) : m_character);
    }
    Word::FieldPtr Field() override { return m_character.document().objectOf(link()); }

private:
    // The link field around the character, or null for a plain picture. Throws once the extent has
    // become empty, since the shape's character is then gone.
    std::shared_ptr<Writer::Field> link() const
    {
        if (m_character.span().empty())
            ThrowDeleted();
        const auto field = m_character.story().fieldAround(m_character.span().start);
        return field && TypeOf(*field) == Word::FieldType::Link ? field : nullptr;
    }

    Extent m_character;
};

class ShapesObject : public SearchedCollection<Word::InlineShapes, int> {
public:
    using SearchedCollection::SearchedCollection;

    Word::InlineShapePtr Item(int index) override { return shapeAt(member(index)); }

    Word::InlineShapePtr AddPicture(std::wstring_view path) override
    {
        const CPath file{std::wstring(path)};
        std::optional<std::string> bytes = CFileUtils::read(file);
        if (!bytes)
            ThrowFileError("IDS_WRITER_NO_PICTURE", path);
        // The buffer and the reader refer to this copy, so it has to outlive both. It also leaves
        // `bytes` free to be moved into the piece later.
        QByteArray data = QByteArray::fromStdString(*bytes);
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        // Asked before read(), because the format may no longer be available once the image has
        // been read.
        const QByteArray format = reader.format();
        const QImage image = reader.read();
        if (image.isNull())
            return AddOLEObject(path);

        // Files in these formats keep their own bytes. Others, such as a BMP, pass an empty
        // string, which makes pictureOf() encode the image as PNG.
        const bool isCommon = format == "png" || format == "jpeg" || format == "gif";
        const UndoStack::Step step = m_extent.document().edit();
        // An empty span, so the picture is put in front of what the extent covers and replaces
        // nothing.
        const Span at = Span::at(m_extent.span().start);
        const Piece piece = objectPiece({m_extent.story(), at},
                                        pictureOf(image, isCommon ? std::move(*bytes) : "", textWidth()));
        return shapeAt(Replace(m_extent.story(), at, {piece}).start);
    }

    // Uses only the path: the file is not opened here, and its name alone appears on the label.
    Word::InlineShapePtr AddOLEObject(std::wstring_view path) override
    {
        const UndoStack::Step step = m_extent.document().edit();
        const Span at = Span::at(m_extent.span().start);
        const Surroundings around(m_extent.story(), at);
        std::vector<Piece> pieces;
        const auto field = AppendField(
            pieces, around,
            FieldCode::compose(Word::FieldType::Link, L"Package " + FieldCode::quoted(path) + L" \"\" \\p"),
            L"");
        const QString name = QFileInfo(QString::fromStdWString(std::wstring(path))).fileName();
        // Goes in before the last of the field's pieces and so becomes its result, which
        // AppendField() was given as empty text. This must happen before Replace() takes the
        // pieces; the result's position is read after that.
        pieces.insert(pieces.end() - 1, objectPiece(around, pictureOf(nameplate(name), {}, textWidth())));
        Replace(m_extent.story(), at, std::move(pieces));
        return shapeAt(field->result().start);
    }

private:
    float textWidth() const { return m_extent.document().content().facts.textWidth; }
    Word::InlineShapePtr shapeAt(int position) const
    {
        return new ShapeObject(m_extent.at({position, position + 1}));
    }

    std::vector<int> search() const override
    {
        std::vector<int> positions;
        m_extent.story().forEach(m_extent.span(), [&](const Piece& piece, std::wstring_view, int position) {
            // Leaves out objects with frames, and those that have neither a picture nor a width
            // above zero.
            if (piece.embedded && piece.embedded->frames.empty() &&
                (piece.embedded->picture || piece.embedded->width > 0))
                positions.push_back(position);
        });
        return positions;
    }
};

} // namespace

Word::InlineShapesPtr MakeInlineShapes(const Extent& extent)
{
    return new ShapesObject(extent);
}

} // namespace Writer
