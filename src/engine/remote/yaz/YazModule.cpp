/*
 * Implements the engine's YazLibrary interface on YAZ's C functions and hands it out through one
 * exported function. The handles that YAZ allocates are held by smart pointers with YAZ's own
 * destroy functions, so they are freed on an exception too. Results are copied into strings before
 * the handles that own the bytes go away. The module keeps no state, so each call stands by
 * itself.
 */
#include "engine/import/filter/YazLibrary.h"
#include "engine/remote/yaz/ZoomConnection.h"

#include <yaz/marcdisp.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>
#include <yaz/yaz-iconv.h>

namespace Engine {

namespace {

using Buffer = std::unique_ptr<wrbuf, decltype(&wrbuf_destroy)>;
using Marc = std::unique_ptr<yaz_marc_t_, decltype(&yaz_marc_destroy)>;

// What the engine asks of YAZ.
class YazModule final : public YazLibrary {
public:
    std::unique_ptr<Connection> connection(Connection::Wait wait,
                                           std::chrono::milliseconds pollInterval) const override
    {
        // Nothing is opened yet; the caller has to call connect on the result before it searches.
        return std::make_unique<ZoomConnection>(std::move(wait), pollInterval);
    }

    std::string queryTerm(std::string_view text) const override
    {
        const Buffer buffer(wrbuf_alloc(), wrbuf_destroy);
        // Quotes the term where the query syntax needs it, as for one with blanks, and ends it
        // with a blank. The writers of queries rely on that blank to keep terms apart.
        yaz_encode_pqf_term(buffer.get(), text.data(), static_cast<int>(text.size()));
        return wrbuf_cstr(buffer.get());
    }

    std::string fieldLines(std::string_view record, char subfieldMark, char fieldEnd) const override
    {
        const Marc marc(yaz_marc_create(), yaz_marc_destroy);
        yaz_marc_xml(marc.get(), YAZ_MARC_LINE);
        // The temporary strings last just for the call, which is enough, as YAZ copies them.
        yaz_marc_subfield_str(marc.get(), std::string(1, subfieldMark).c_str());
        yaz_marc_endline_str(marc.get(), std::string(1, fieldEnd).c_str());
        const char* text = nullptr;
        std::size_t size = 0;
        // A result of 0 or less means that the bytes couldn't be read as a record, and gives an
        // empty string. Otherwise the text belongs to the MARC handle and is copied on return.
        if (yaz_marc_decode_buf(marc.get(), record.data(), static_cast<int>(record.size()), &text, &size) <=
            0)
            return {};
        return {text, size};
    }

    std::string exchangeRecord(const std::string& leader, const std::vector<Field>& fields) const override
    {
        const Marc marc(yaz_marc_create(), yaz_marc_destroy);
        int lengths[6];
        // YAZ reads the leader at fixed positions, so it must have 24 bytes at least. The lengths
        // it finds there are handed back through the six pointers.
        yaz_marc_set_leader(marc.get(), leader.c_str(), &lengths[0], &lengths[1], &lengths[2], &lengths[3],
                            &lengths[4], &lengths[5]);
        for (const Field& field : fields) {
            if (field.isControl) {
                yaz_marc_add_controlfield(marc.get(), field.tag.c_str(), field.data.data(),
                                          field.data.size());
                continue;
            }
            yaz_marc_add_datafield(marc.get(), field.tag.c_str(), field.data.data(), field.data.size());
            // YAZ adds a subfield to the data field that was added last, so these must directly
            // follow their own field.
            for (const std::string& subfield : field.subfields)
                yaz_marc_add_subfield(marc.get(), subfield.data(), subfield.size());
        }
        const Buffer bytes(wrbuf_alloc(), wrbuf_destroy);
        yaz_marc_write_iso2709(marc.get(), bytes.get());
        // Built with its length, so the separators and other control bytes of the format stay in.
        return {wrbuf_buf(bytes), wrbuf_len(bytes)};
    }

    std::string fromMarc8(std::string_view bytes) const override
    {
        const std::unique_ptr<yaz_iconv_struct, decltype(&yaz_iconv_close)> converter(
            yaz_iconv_open("UTF-8", "MARC8"), yaz_iconv_close);
        const Buffer text(wrbuf_alloc(), wrbuf_destroy);
        wrbuf_iconv_write(text.get(), converter.get(), bytes.data(), bytes.size());
        return {text->buf, text->pos};
    }
};

} // namespace

} // namespace Engine

// The module's one export, which YazLibrary::Loaded looks for.
extern "C" const Engine::YazLibrary* QuillmarkYaz();

const Engine::YazLibrary* QuillmarkYaz()
{
    // Made at the first call and kept until the process ends. The caller gets a pointer that it
    // must not delete.
    static const Engine::YazModule module;
    return &module;
}
