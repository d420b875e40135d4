/*
 * Translates fields and reference types between the global enums and the local numbers, in both
 * directions, by lookup in constant tables. MapField has one table for each direction, so a new
 * number needs an entry in both to translate both ways. MapRefType has a single table, indexed by
 * local number, and searches it for the way back. Input outside a table gets a fallback: 0 or
 * Field::None for fields, -1 or RefType::None for types.
 */
#pragma once

#include "services/FieldID.h"
#include "services/ReferenceTypeID.h"

#include <algorithm>
#include <array>

// Output styles, filters and saved searches number fields and reference types in an older, local way.

class MapField {
public:
    // Lies far beyond the 66 entries of kGlobalOfLocal, so QMtoGlobal tests for it before the
    // lookup; without that test it would come out as Field::None.
    static constexpr int kRecordNumber = 16386;

    // 0 when the field has no local number.
    static constexpr int GlobaltoQM(Field field)
    {
        // A negative value becomes a huge unsigned one, so a single comparison covers both ends of
        // the table. Field 5 gives 17; field 8 has the entry 0, for no local number.
        const auto id = static_cast<unsigned>(field);
        return id < kLocalOfGlobal.size() ? kLocalOfGlobal[id] : 0;
    }

    static constexpr Field QMtoGlobal(int number)
    {
        if (number == kRecordNumber)
            return Field::RecordNumber;
        // Local number 17 gives field 5, while -1 wraps to 4294967295 and gives Field::None. An
        // unused number inside the table, such as 53, gives Field{0}.
        return static_cast<unsigned>(number) < kGlobalOfLocal.size() ? Field{kGlobalOfLocal[number]}
                                                                     : Field::None;
    }

private:
    // The position is the global id, the entry its local number. Too few entries would still
    // compile, with zeros filling the end.
    static constexpr std::array<int, 68> kLocalOfGlobal = {0,  1,  kRecordNumber,
                                                           4,  2,  17,
                                                           23, 15, 0,
                                                           0,  0,  0,
                                                           7,  6,  10,
                                                           8,  11, 12,
                                                           25, 26, 27,
                                                           28, 33, 21,
                                                           22, 18, 24,
                                                           0,  0,  0,
                                                           0,  0,  0,
                                                           20, 44, 0,
                                                           0,  0,  9,
                                                           5,  34, 3,
                                                           0,  16, 14,
                                                           19, 29, 32,
                                                           31, 30, 35,
                                                           36, 37, 38,
                                                           39, 40, 41,
                                                           13, 42, 43,
                                                           45, 46, 47,
                                                           48, 49, 50,
                                                           51, 52};
    // Here the position is the local number, so the zeros must stay: they hold the places of
    // unused numbers.
    static constexpr std::array<int, 66> kGlobalOfLocal = {
        0,  1,  4,  41, 3,  39, 13, 12, 15, 38, 14, 16, 17, 57, 44, 7,  43, 5,  25, 45, 33, 23,
        24, 6,  26, 18, 19, 20, 21, 46, 49, 48, 47, 22, 40, 50, 51, 52, 53, 54, 55, 56, 58, 59,
        34, 60, 61, 62, 63, 64, 65, 66, 67, 0,  0,  0,  68, 69, 0,  70, 71, 72, 0,  0,  0,  0};
};

class MapRefType {
public:
    // -1 when the type has no local number.
    static constexpr int GlobaltoQM(RefType type)
    {
        // The entries are distinct, so the first match is the only one. Type 17 stands at position
        // 0, which makes 0 a real answer: test the result against -1, not for zero.
        const auto found = std::ranges::find(kGlobalOfLocal, static_cast<int>(type));
        return found == kGlobalOfLocal.end() ? -1 : static_cast<int>(found - kGlobalOfLocal.begin());
    }

    static constexpr RefType QMtoGlobal(int number)
    {
        return IsQMRefType(number) ? RefType{kGlobalOfLocal[number]} : RefType::None;
    }

    static constexpr bool IsQMRefType(int number)
    {
        return static_cast<unsigned>(number) < kGlobalOfLocal.size();
    }

private:
    // An entry inserted anywhere but at the end would renumber the types after it.
    static constexpr std::array<int, 58> kGlobalOfLocal = {
        17, 6,  32, 10, 26, 23, 9,  5,  19, 28, 27, 20, 3,  2,  40, 25, 12, 4,  7,  14,
        36, 21, 31, 41, 42, 37, 38, 39, 43, 44, 45, 13, 46, 47, 48, 49, 50, 34, 51, 52,
        53, 54, 55, 56, 8,  24, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68};
};
