#pragma once

namespace Writer {

// The characters from `start` up to, but without, `end`.
struct Span {
    int start = 0;
    int end = 0;

    static Span at(int position) { return {position, position}; }
    int length() const { return end - start; }
    bool empty() const { return start == end; }
    bool contains(Span other) const { return start <= other.start && other.end <= end; }
    bool operator==(const Span&) const = default;
};

// `removed` characters at `position` gave way to `inserted` others.
struct TextChange {
    int position = 0;
    int removed = 0;
    int inserted = 0;
};

} // namespace Writer
