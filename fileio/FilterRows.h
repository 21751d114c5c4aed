// The registration table of the file filters: one row per filter of the list, in the list's order, with all
// a filter is known by: its class, display name, four-character file types, extensions, MIME types, the
// flags callers ask of it, and the maker that creates it. The filter list is built from the rows, and every
// filter's constructor takes its own row (HVWFilter::Register), so that a filter made outside the list (the
// clipboard's, a paste's) bears the same names and loads the same options. Names, extensions and MIME types
// are items of the string lists 527, 528 and 534, or literal texts.
//
// A new format touches its file pair and one row: the class under fileio/filters/, whose constructor calls
// Register(FilterRowOf<TheFilter>()), and its row in FilterRows.cpp at its place in the list (beside the
// include of its header).
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/FourCC.h"

class HVWFilter;

// An item of a string list by number, or a literal text; neither (item 0) registers nothing.
struct FilterText {
    FilterText(int item) : item(item) {}
    FilterText(const char16_t* text) : text(text) {}
    int item = 0;
    const char16_t* text = nullptr;
};

// A four-character file type written as its four characters ("TEXT").
struct FilterFileType {
    FilterFileType(const char (&s)[5]) : code(MakeFourCC(s)) {}
    std::uint32_t code;
};

// The flags a row gives its filter's queries.
enum FilterRowFlag : unsigned {
    kBinaryFormat = 1,  // IsBinaryFormat: the data properties pass the format as bytes or base64 text
    kReservedFlagA = 2, // ReservedFlagA: the multi-molecule formats
    kReservedFlagB = 4, // ReservedFlagB: the XML model format
};

struct FilterRow {
    const char* className;           // what the filter's GetClassName answers
    std::type_index type;            // the class the maker makes
    int variant;                     // the constructor's argument where one class has several rows, else 0
    HVWFilter* (*make)(int variant); // a new filter of the row
    FilterText name;                 // list 527
    std::vector<FilterFileType> fileTypes;
    std::vector<FilterText> extensions; // list 528
    std::vector<FilterText> mimeTypes;  // list 534
    unsigned flags = 0;                 // FilterRowFlag
};

// The rows in the list's order.
const std::vector<FilterRow>& FilterRows();

// The row of the class and variant; a class without one is a fault of the build, thrown as logic_error.
const FilterRow& FindFilterRow(std::type_index type, int variant);

template <class Filter> const FilterRow& FilterRowOf(int variant = 0) {
    return FindFilterRow(typeid(Filter), variant);
}

template <class Filter> HVWFilter* MakeRowFilter(int variant) {
    if constexpr (std::is_constructible_v<Filter, int>)
        return new Filter(variant);
    else
        return new Filter();
}
