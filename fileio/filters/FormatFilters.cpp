#include "fileio/filters/FormatFilters.h"

#include <string_view>

#include "fileio/filters/CIFFilter.h"
#include "fileio/filters/CartesianFilter.h"
#include "fileio/filters/CMLFilter.h"
#include "fileio/filters/ChemNoteFilter.h"
#include "fileio/filters/ConnectionFilter.h"
#include "fileio/filters/GamessFilter.h"
#include "fileio/filters/GaussianFilter.h"
#include "fileio/filters/ISISFilter.h"
#include "fileio/filters/InChIFilter.h"
#include "fileio/filters/MDLFilter.h"
#include "fileio/filters/MOPACFilter.h"
#include "fileio/filters/MaestroFilter.h"
#include "fileio/filters/PDBFilter.h"
#include "fileio/filters/PLFilter.h"
#include "fileio/filters/SDFilter.h"
#include "fileio/filters/SMDFilter.h"
#include "fileio/filters/SMILESFilter.h"
#include "fileio/filters/SYBYLMol2Filter.h"

namespace {

struct FilterMaker {
    std::string_view rowName;
    HVWFilter* (*make)();
};

constexpr FilterMaker kMakers[] = {
    {"MDLFilter(1)", [] { return static_cast<HVWFilter*>(new MDLFilter(1)); }},
    {"MDLFilter(2)", [] { return static_cast<HVWFilter*>(new MDLFilter(2)); }},
    {"SMILESFilter", [] { return static_cast<HVWFilter*>(new SMILESFilter()); }},
    {"InChIFilter", [] { return static_cast<HVWFilter*>(new InChIFilter()); }},
    {"CMLFilter", [] { return static_cast<HVWFilter*>(new CMLFilter()); }},
    {"ConnectionFilter", [] { return static_cast<HVWFilter*>(new ConnectionFilter()); }},
    {"ChemNoteFilter", [] { return static_cast<HVWFilter*>(new ChemNoteFilter()); }},
    {"SDFilter", [] { return static_cast<HVWFilter*>(new SDFilter()); }},
    {"SMDFilter", [] { return static_cast<HVWFilter*>(new SMDFilter()); }},
    {"PLXFilter", [] { return static_cast<HVWFilter*>(new PLXFilter()); }},
    {"PLXMLFilter", [] { return static_cast<HVWFilter*>(new PLXMLFilter()); }},
    {"ISISSKCFilter", [] { return static_cast<HVWFilter*>(new ISISSKCFilter()); }},
    {"ISISTGFFilter", [] { return static_cast<HVWFilter*>(new ISISTGFFilter()); }},
    {"PDBFilter", [] { return static_cast<HVWFilter*>(new PDBFilter()); }},
    {"CIFFilter", [] { return static_cast<HVWFilter*>(new CIFFilter()); }},
    {"Cart1Filter", [] { return static_cast<HVWFilter*>(new Cart1Filter()); }},
    {"Cart2Filter", [] { return static_cast<HVWFilter*>(new Cart2Filter()); }},
    {"GaussianFilter", [] { return static_cast<HVWFilter*>(new GaussianFilter()); }},
    {"GamessFilter", [] { return static_cast<HVWFilter*>(new GamessFilter()); }},
    {"MOPACFilter", [] { return static_cast<HVWFilter*>(new MOPACFilter()); }},
    {"SYBYLMol2Filter", [] { return static_cast<HVWFilter*>(new SYBYLMol2Filter()); }},
    {"MaestroFilter", [] { return static_cast<HVWFilter*>(new MaestroFilter()); }},
};

} // namespace

HVWFilter* MakeFormatFilter(std::string_view rowName) {
    for (const FilterMaker& m : kMakers)
        if (m.rowName == rowName) return m.make();
    return nullptr;
}
