/*
 * Turns one paragraph of a story into the text, formats and pictures that ParagraphLayout draws.
 * The constructor has a Builder walk the paragraph's pieces and append what is shown to a string,
 * while two parallel arrays record for each UTF-16 unit its position and the caret stop in front
 * of it. A stack of open fields decides what is shown and which of several look-alike caret
 * positions wins. The text reaches the QTextLayout after the walk, and only then can lines be
 * broken. A paragraph that shows nothing ends with a height of zero.
 */
#include "writer/window/ParagraphLayout.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "writer/model/Document.h"
#include "writer/model/Fields.h"
#include "writer/model/StoryText.h"
#include "writer/window/ListLabels.h"

#include <QBuffer>
#include <QImageReader>

namespace Writer {

namespace {

using Kind = Piece::Kind;

// The page is white whatever the desktop's colours are, since the document's own assume that.
const QColor kFieldShade(0, 0, 0, 20);
const QColor kInsertionColour(0x1B7F3B);
constexpr double kSmallCapital = 0.78;
constexpr double kTallestPicture = 4000;
constexpr int kLongestLabel = 400;

QTextCharFormat textFormat(const CharacterFormat& format)
{
    QTextCharFormat result;
    result.setFont(FontOf(format));
    result.setFontCapitalization(QFont::MixedCase);
    // We draw no shading of cells or paragraphs, on which white text would have stood.
    const bool isAutomatic =
        *format.colour == CharacterFormat::kAutomaticColour || *format.colour == 0xFFFFFF;
    result.setForeground(isAutomatic ? QColor(Qt::black) : QColor(QRgb(*format.colour)));
    if (*format.script != Script::Baseline)
        result.setVerticalAlignment(*format.script == Script::Superscript ? QTextCharFormat::AlignSuperScript
                                                                          : QTextCharFormat::AlignSubScript);
    return result;
}

// One character in, one out, so that addText can count one position for each. QTextLayout breaks a
// line at LineSeparator and not at a newline, which here becomes a blank.
char32_t shownCharacter(wchar_t character)
{
    switch (character) {
    case Word::kLineBreak:
    case Word::kPageBreak: return QChar::LineSeparator;
    case kNonBreakingHyphen: return U'‑';
    case kOptionalHyphen: return QChar::SoftHyphen;
    case L'\n': return U' ';
    default: return character;
    }
}

// No larger than it is drawn, on a screen of twice the density.
QImage decode(const std::string& bytes, QSizeF shown)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // Such a picture can name other files, which must not be read.
    if (reader.format().startsWith("svg"))
        return {};
    // Shown at 100 by 50, a picture 1000 wide is read at 200 by 100, while one 150 wide keeps its
    // size. An empty size asks for no scaling, which addObject relies on to learn a picture's own
    // size.
    if (const QSize wanted = (shown * 2).toSize();
        !wanted.isEmpty() && reader.size().width() > wanted.width())
        reader.setScaledSize(wanted);
    return reader.read();
}

// What a MACROBUTTON field shows is in its code, after the macro's name.
QString buttonText(const Field& field)
{
    // simplified() leaves single blanks, so section 2 begins at the third word: MACROBUTTON Name
    // Click here gives "Click here". With fewer words the result is empty and nothing is shown.
    return ToQString(ShownText(*field.story, field.code())).simplified().section(' ', 2);
}

} // namespace

// Turns the pieces of a paragraph into the text that is shown.
class ParagraphLayout::Builder {
public:
    Builder(ParagraphLayout& layout, const Story& story, int index, const LayoutOptions& options)
        : m_layout(layout),
          m_story(story),
          m_span(story.paragraph(index)),
          m_mark(story.mark(index)->item),
          m_options(options)
    {
        // The paragraph may begin inside fields opened earlier. They are stacked in reverse, so
        // that the innermost is at the back, where separators and ends expect it. A field end
        // whose beginning lies in an earlier paragraph then has an entry to pop.
        const auto around = FieldsAround(story, m_span.start);
        for (auto field = around.rbegin(); field != around.rend(); ++field)
            m_fields.push_back(
                {m_span.start <= (*field)->code().end, TypeOf(**field) == Word::FieldType::Hyperlink});
        m_stopDepth = m_fields.size();
    }

    // False when nothing of the paragraph is shown, not even its mark.
    bool build(const QString& listLabel)
    {
        const CharacterFormat markFormat = resolve(m_mark);
        // The label has no position in the story, hence -1. After it, passed(-1) puts the stop
        // back at 0.
        if (!listLabel.isEmpty())
            addWhole(listLabel + '\t', textFormat(markFormat), -1);
        const qsizetype labelLength = m_text.size();
        m_story.forEach({m_span.start, m_span.end - 1},
                        [this](const Piece& piece, std::wstring_view, int position) {
                            add(piece, position - m_span.start);
                        });
        const bool hasContent = m_text.size() > labelLength;
        // The mark gets an entry in both arrays but no character in the text, so the arrays are
        // one longer than m_text.
        addUnit(m_span.length() - 1);
        // A caret in front of the label belongs in front of the first thing shown after it, even
        // where hidden pieces have moved that stop beyond 0.
        std::fill_n(m_layout.m_stops.begin(), labelLength, m_layout.m_stops[labelLength]);

        m_layout.m_layout.setFont(textFormat(markFormat).font());
        m_layout.m_layout.setText(m_text);
        m_layout.m_layout.setFormats(m_formats);
        // The last paragraph of a story counts as shown even when it is empty and its mark hidden.
        // Another empty one shows only if its mark does, judged by the fields still open at its
        // end.
        return hasContent || m_span.end == m_story.length() || (showsText() && !hides(markFormat));
    }

private:
    struct OpenField {
        bool inCode;
        bool isHyperlink;
    };

    CharacterFormat resolve(const Piece& piece) const
    {
        return m_story.document().styles().resolve(*piece.format, *m_mark.paragraph);
    }
    static bool hides(const CharacterFormat& format) { return *format.hidden; }
    // Every open field must be in the half that is wanted: its code when codes are shown, its
    // result when not. With no field open the answer is true.
    bool showsText() const
    {
        return std::ranges::all_of(
            m_fields, [this](const OpenField& field) { return field.inCode == m_options.showFieldCodes; });
    }

    QTextCharFormat formatOf(const Piece& piece, const CharacterFormat& resolved,
                             bool isOfField = false) const
    {
        QTextCharFormat format = textFormat(resolved);
        if (isOfField || std::ranges::any_of(m_fields, [](const OpenField& field) {
                return field.inCode || !field.isHyperlink;
            }))
            format.setBackground(kFieldShade);
        if (Innermost(piece.container.get(), Container::Kind::Insertion)) {
            format.setForeground(kInsertionColour);
            format.setFontUnderline(true);
        }
        return format;
    }

    void add(const Piece& piece, int position)
    {
        if (piece.field)
            return addFieldCharacter(piece, position);
        // showsText() is tested first because hides() dereferences a member that an unresolved
        // format may lack.
        const CharacterFormat resolved = showsText() ? resolve(piece) : CharacterFormat();
        if (!showsText() || hides(resolved))
            return offerStop(position + piece.length());

        const QTextCharFormat format = formatOf(piece, resolved);
        if (piece.embedded) {
            addObject(*piece.embedded, format, position);
        } else if (piece.kind == Kind::NoteReference || piece.kind == Kind::NoteNumber) {
            addNoteNumber(piece, format, position);
        } else {
            addText(piece.text, resolved, format, position);
        }
    }

    // Capitals are made here, since QTextLayout heeds them only for a whole paragraph.
    void addText(std::wstring_view text, const CharacterFormat& resolved, const QTextCharFormat& format,
                 int position)
    {
        // Empty at first, so that the first character opens a format range; after that a range
        // begins wherever small capitals start or stop. In small capitals of 10 points, "Ab" gives
        // A at 10 and B at 7.8.
        std::optional<bool> wasSmall;
        for (const wchar_t character : text) {
            const bool isSmall = *resolved.smallCaps && !*resolved.allCaps && QChar::isLower(character);
            if (std::exchange(wasSmall, isSmall) != isSmall) {
                m_formats.push_back({static_cast<int>(m_text.size()), 0, format});
                if (isSmall)
                    m_formats.back().format.setFontPointSize(*resolved.size * kSmallCapital);
            }
            m_layout.m_breaksPage |= character == Word::kPageBreak;
            addCharacter(shownCharacter(isSmall || *resolved.allCaps ? QChar::toUpper(character) : character),
                         position++);
            m_formats.back().length = static_cast<int>(m_text.size()) - m_formats.back().start;
        }
    }

    void addFieldCharacter(const Piece& piece, int position)
    {
        if (piece.kind == Kind::FieldSeparator) {
            m_fields.back().inCode = false;
            return offerStop(position + 1);
        }
        const bool begins = piece.kind == Kind::FieldBegin;
        const Word::FieldType type = TypeOf(*piece.field);
        // A field's own braces are shown or not by the fields around it, so isShown is worked out
        // with this field off the stack: after the pop at its end, before the push at its
        // beginning.
        if (!begins)
            m_fields.pop_back();
        QString shown;
        if (m_options.showFieldCodes)
            shown = begins ? "{" : "}";
        else if (begins && type == Word::FieldType::MacroButton && !piece.field->separator)
            shown = buttonText(*piece.field);
        const bool isShown = !shown.isEmpty() && showsText();
        if (begins)
            m_fields.push_back({true, type == Word::FieldType::Hyperlink});
        if (isShown)
            addWhole(shown, formatOf(piece, resolve(piece), true), position);
        else
            offerStop(position + 1);
    }

    void addNoteNumber(const Piece& piece, QTextCharFormat format, int position)
    {
        const int number = piece.note ? piece.note->number() : m_story.countsAt(m_span.start).divisions + 1;
        const bool isClosing =
            (piece.note ? piece.note->type : m_story.type()) == Word::StoryType::ClosingNotes;
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        addWhole(NumberAs(isClosing ? ListLevel::Numerals::LowerRoman : ListLevel::Numerals::Decimal, number),
                 format, position);
        m_layout.m_dependsOnOthers = true;
    }

    void addObject(const Embedded& object, QTextCharFormat format, int position)
    {
        QString label = ToQString(object.label);
        if (!object.frames.empty()) {
            const Story& frame = *object.frames.front();
            label = ToQString(ShownText(frame, {0, frame.length()}))
                        .remove(QChar(Word::kObjectCharacter))
                        .simplified();
            m_layout.m_dependsOnOthers = m_layout.m_showsFrames = true;
        }
        QSizeF size = QSizeF(object.width, object.height) * m_options.pixelsPerPoint;
        QImage image = object.picture ? decode(*object.picture, size) : QImage();
        // An object without a size takes its picture's, pixel for pixel. Without either, its label
        // is shown as text, in italics if longer than one character.
        if (size.isEmpty())
            size = image.size();
        if (size.isEmpty()) {
            format.setFontItalic(format.fontItalic() || label.size() > 1);
            return addWhole(label.isEmpty() ? '[' + qLocalString("IDS_WRITER_OBJECT") + ']'
                                            : label.left(kLongestLabel),
                            format, position);
        }

        // A character that isn't seen holds its place in the line.
        if (size.width() > m_layout.m_width || size.height() > kTallestPicture)
            size.scale(m_layout.m_width, kTallestPicture, Qt::KeepAspectRatio);
        m_layout.m_pictures.push_back({static_cast<int>(m_text.size()), size, std::move(image), label});
        QTextCharFormat holder;
        holder.setFont(format.font());
        holder.setForeground(Qt::transparent);
        holder.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // The spacing makes up what the dot lacks, less one pixel. For a picture 100 wide and a
        // dot of 4 it is 95, so the holder advances by 99, just under the room that a picture as
        // wide as the paragraph has.
        holder.setFontLetterSpacing(size.width() - QFontMetricsF(format.font()).horizontalAdvance('.') - 1);
        addWhole(".", holder, position);
    }

    // Text that stands for one position.
    void addWhole(const QString& text, const QTextCharFormat& format, int position)
    {
        m_formats.push_back({static_cast<int>(m_text.size()), static_cast<int>(text.size()), format});
        m_text += text;
        for (qsizetype unit = 0; unit < text.size(); ++unit)
            addUnit(position);
        passed(position);
    }
    void addCharacter(char32_t character, int position)
    {
        for (const char16_t unit : QChar::fromUcs4(character)) {
            m_text += QChar(unit);
            addUnit(position);
        }
        passed(position);
    }
    void addUnit(int position)
    {
        m_layout.m_positions.push_back(position);
        m_layout.m_stops.push_back(m_stop);
    }
    void passed(int position)
    {
        m_stop = position + 1;
        m_stopDepth = m_fields.size();
    }
    // Offers a later position that looks like the current stop; it wins if it lies in no more
    // fields. Take "b" at 1, then a field from 2 to 8 whose result "x" is at 7. The stop before x
    // stays 2, since 3 to 7 lie one field deep. After x it is 8, and the field's end moves it to
    // 9, outside.
    void offerStop(int position)
    {
        if (m_fields.size() <= m_stopDepth)
            passed(position - 1);
    }

    ParagraphLayout& m_layout;
    const Story& m_story;
    Span m_span;
    const Piece& m_mark;
    const LayoutOptions& m_options;
    std::vector<OpenField> m_fields;
    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    int m_stop = 0;
    // How many fields were open where m_stop was taken.
    std::size_t m_stopDepth;
};

ParagraphLayout::ParagraphLayout(const Story& story, int index, const QString& listLabel, double width,
                                 const LayoutOptions& options)
    : m_width(width)
{
    const Piece& mark = story.mark(index)->item;
    const ParagraphFormat format = story.document().styles().resolve(*mark.paragraph);
    m_endsSection = mark.section != nullptr;
    const bool isShown = Builder(*this, story, index, options).build(listLabel);
    // Lines are broken even for a hidden paragraph; its height is then put back to 0, which is
    // what isHidden() tests.
    breakLines(format, options.pixelsPerPoint);
    if (!isShown)
        m_height = 0;
}

} // namespace Writer
