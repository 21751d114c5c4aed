/*
 * Turns a row name into a newly built filter by looking it up in a constant table of names and
 * maker functions. A class that serves several formats has one entry for each, with its
 * constructor argument written into the name. Nothing is constructed until a lookup succeeds, and
 * a name outside the table gives null.
 */
#include "fileio/filters/FormatFilters.h"

#include <string_view>

#include "fileio/filters/AlchemyFilter.h"
#include "fileio/filters/CCDBFilter.h"
#include "fileio/filters/CIFFilter.h"
#include "fileio/filters/CMLFilter.h"
#include "fileio/filters/CartesianFilter.h"
#include "fileio/filters/ChemNoteFilter.h"
#include "fileio/filters/ConnectionFilter.h"
#include "fileio/filters/CubeFilter.h"
#include "fileio/filters/FChkFilter.h"
#include "fileio/filters/GPTFilter.h"
#include "fileio/filters/GamessFilter.h"
#include "fileio/filters/GaussianFilter.h"
#include "fileio/filters/ISISFilter.h"
#include "fileio/filters/InChIFilter.h"
#include "fileio/filters/InternalFilter.h"
#include "fileio/filters/MDLFilter.h"
#include "fileio/filters/MOPACFilter.h"
#include "fileio/filters/MacroModelFilter.h"
#include "fileio/filters/MaestroFilter.h"
#include "fileio/filters/PDBFilter.h"
#include "fileio/filters/PLFilter.h"
#include "fileio/filters/ROSDALFilter.h"
#include "fileio/filters/SDFilter.h"
#include "fileio/filters/SMDFilter.h"
#include "fileio/filters/SMILESFilter.h"
#include "fileio/filters/SYBYLMol2Filter.h"
#include "fileio/filters/SYBYLMolFilter.h"
#include "fileio/filters/TinkerFilter.h"

namespace {

// The maker is a plain function pointer, which a lambda can become only if it captures nothing and
// returns exactly HVWFilter*. That is why each entry casts its new object to the base class; a
// lambda returning the derived pointer would not convert.
struct FilterMaker {
    std::string_view rowName;
    HVWFilter* (*make)();
};

// Names must equal the caller's row names to the character, including any number in brackets. That
// number is only text to the lookup, so it has to be kept in step by hand with the argument passed
// in the same entry, as in "TinkerFilter(19)" and TinkerFilter(19). A new format class needs its
// header included above and an entry here; without the entry its row gets null.
constexpr FilterMaker kMakers[] = {
    {"AlchemyFilter", [] { return static_cast<HVWFilter*>(new AlchemyFilter()); }},
    {"Cart1Filter", [] { return static_cast<HVWFilter*>(new Cart1Filter()); }},
    {"Cart2Filter", [] { return static_cast<HVWFilter*>(new Cart2Filter()); }},
    {"CCDBFilter", [] { return static_cast<HVWFilter*>(new CCDBFilter()); }},
    {"PLXFilter", [] { return static_cast<HVWFilter*>(new PLXFilter()); }},
    {"PLXMLFilter", [] { return static_cast<HVWFilter*>(new PLXMLFilter()); }},
    {"CMLFilter", [] { return static_cast<HVWFilter*>(new CMLFilter()); }},
    {"ConnectionFilter", [] { return static_cast<HVWFilter*>(new ConnectionFilter()); }},
    {"GamessFilter", [] { return static_cast<HVWFilter*>(new GamessFilter()); }},
    {"GaussianFilter", [] { return static_cast<HVWFilter*>(new GaussianFilter()); }},
    {"FChkFilter", [] { return static_cast<HVWFilter*>(new FChkFilter()); }},
    {"CubeFilter", [] { return static_cast<HVWFilter*>(new CubeFilter()); }},
    {"InternalFilter", [] { return static_cast<HVWFilter*>(new InternalFilter()); }},
    {"ISISSKCFilter", [] { return static_cast<HVWFilter*>(new ISISSKCFilter()); }},
    {"ISISTGFFilter", [] { return static_cast<HVWFilter*>(new ISISTGFFilter()); }},
    {"MacroModelFilter", [] { return static_cast<HVWFilter*>(new MacroModelFilter()); }},
    {"MDLFilter(1)", [] { return static_cast<HVWFilter*>(new MDLFilter(1)); }},
    {"MDLFilter(2)", [] { return static_cast<HVWFilter*>(new MDLFilter(2)); }},
    {"CIFFilter", [] { return static_cast<HVWFilter*>(new CIFFilter()); }},
    {"ChemNoteFilter", [] { return static_cast<HVWFilter*>(new ChemNoteFilter()); }},
    {"MOPACFilter", [] { return static_cast<HVWFilter*>(new MOPACFilter()); }},
    {"GPTFilter", [] { return static_cast<HVWFilter*>(new GPTFilter()); }},
    {"PDBFilter", [] { return static_cast<HVWFilter*>(new PDBFilter()); }},
    {"ROSDALFilter", [] { return static_cast<HVWFilter*>(new ROSDALFilter()); }},
    {"MaestroFilter", [] { return static_cast<HVWFilter*>(new MaestroFilter()); }},
    {"SDFilter", [] { return static_cast<HVWFilter*>(new SDFilter()); }},
    {"SMDFilter", [] { return static_cast<HVWFilter*>(new SMDFilter()); }},
    {"SYBYLMolFilter", [] { return static_cast<HVWFilter*>(new SYBYLMolFilter()); }},
    {"SYBYLMol2Filter", [] { return static_cast<HVWFilter*>(new SYBYLMol2Filter()); }},
    {"TinkerFilter(19)", [] { return static_cast<HVWFilter*>(new TinkerFilter(19)); }},
    {"TinkerFilter(20)", [] { return static_cast<HVWFilter*>(new TinkerFilter(20)); }},
    {"TinkerFilter(21)", [] { return static_cast<HVWFilter*>(new TinkerFilter(21)); }},
    {"SMILESFilter", [] { return static_cast<HVWFilter*>(new SMILESFilter()); }},
    {"InChIFilter", [] { return static_cast<HVWFilter*>(new InChIFilter()); }},
};

} // namespace

// The search compares whole names, case included, and stops at the first match. "MDLFilter(1)"
// reaches the entry that makes MDLFilter(1), while "MDLFilter" alone matches nothing. Each
// successful call allocates another object, and this function keeps no pointer to it.
HVWFilter* MakeFormatFilter(std::string_view rowName) {
    for (const FilterMaker& m : kMakers)
        if (m.rowName == rowName) return m.make();
    // Null is an ordinary answer here, not an error, so a caller has to test for it before using
    // the filter.
    return nullptr;
}
