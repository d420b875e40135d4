#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class TextDecoder;

// Records of library catalogues, in their exchange form (ISO 2709) and as lines such as "245 10 $aTitle".
namespace Marc {

// Stands for the filter's delimiter from the moment a line is read, so that data may hold that delimiter.
inline constexpr char kSubfieldMark = '\x1F';
inline constexpr std::string_view kControlNumberTag = "001";
inline constexpr char kRecordEnd = '\x1D';
inline constexpr std::size_t kLeaderLength = 24;

struct Subfield {
    char code;
    std::string_view text;
};

// Whether the bytes begin with the leader of an exchange record.
bool IsExchangeFormat(std::string_view bytes);
// Takes the next record off the front of `bytes`, and answers its lines with their data at `startColumn`;
// none when it is damaged. The first is "LDR", with the leader's type of record and level, such as "am" for a
// book.
std::vector<std::string> TakeRecord(std::string_view& bytes, int startColumn, TextDecoder& decoder);

std::vector<Subfield> SubfieldsOf(std::string_view data);
// Cataloguers end each subfield with the punctuation that introduces the next.
std::string_view WithoutClosingPunctuation(std::string_view text);

} // namespace Marc
} // namespace Engine
