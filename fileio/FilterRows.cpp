/*
 * Builds the table of names under which the file filters are registered, and finds a filter's row
 * again by its class and variant. The table is used twice for each listed filter: BuildFilterList
 * calls the row's maker with the row's variant, and the constructor that runs then looks up that
 * same row to take its names and flags. Building the table only stores maker pointers and creates
 * no filter, so a constructor can look itself up without entering the table's initialisation
 * again.
 */
#include "fileio/FilterRows.h"

#include <stdexcept>
#include <string>

#include "fileio/HVWFilter.h"
#include "fileio/VrtFilter.h"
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
#include "fileio/filters/VrxMLFilter.h"

namespace {

// The lookup key and the maker both come from the one template argument, so they cannot disagree.
// The variant also serves twice: the row with variant 46 has a maker that runs ImageFilter(46),
// and that constructor finds its row by typeid(ImageFilter) and 46. className is kept as a bare
// pointer, so the text must live as long as the table.
template <class Filter>
FilterRow Row(const char* className, int variant, FilterText name, std::vector<FilterFileType> fileTypes,
              std::vector<FilterText> extensions, std::vector<FilterText> mimeTypes, unsigned flags = 0) {
    // The values fill FilterRow by position, so their order must follow its members. MakeRowFilter
    // hands the variant only to a class constructible from an int; for the others it is just part
    // of the key.
    return {className,
            typeid(Filter),
            variant,
            &MakeRowFilter<Filter>,
            name,
            std::move(fileTypes),
            std::move(extensions),
            std::move(mimeTypes),
            flags};
}

} // namespace

// The order matters to lookups, because the searches by extension and MIME type take the first
// match. Extension item 29 stands in the rows of AlchemyFilter, MDLFilter(1) and MDLFilter(2), so
// a search for it meets them in that order. Within the braces a number is a string list item: {2}
// is a vector of one element, not of two. The rows are built once, at the first call, even if
// several threads arrive together.
const std::vector<FilterRow>& FilterRows() {
    // The picture, movie and vector formats answer to their common MIME types too, so that a page can ask
    // for any of them as data.
    static const std::vector<FilterRow> rows = {
        Row<VrxMLFilter>("VrxMLFilter", 0, 2, {"ST3D"}, {2}, {2}, kReservedFlagB),
        Row<VrtFilter>("VrtFilter", 45, 45, {"ST3D"}, {3, 4}, {3, 4}, kBinaryFormat),
        Row<VrtFilter>("VrtFilter", 44, 44, {"ST3D"}, {3}, {3, 4}, kBinaryFormat),
        Row<VrtTemplateFilter>("VrtTemplateFilter", 0, 3, {"ST3D"}, {4}, {}, kBinaryFormat),
        Row<AlchemyFilter>("AlchemyFilter", 0, 8, {"TEXT", "Alch"}, {7, 29}, {5}),
        Row<Cart1Filter>("Cart1Filter", 0, 9, {"TEXT", "Crt1"}, {8}, {6}),
        Row<Cart2Filter>("Cart2Filter", 0, 10, {"TEXT", "Crt2"}, {9}, {7}),
        Row<CCDBFilter>("CCDBFilter", 0, 11, {"TEXT", "CCDB"}, {10, 11}, {8}),
        Row<PLXFilter>("PLXFilter", 0, 12, {"KRVS"}, {12}, {u"chemical/x-plx", u"chemical/plx"},
                       kBinaryFormat),
        Row<PLXMLFilter>("PLXMLFilter", 0, 13, {"KRVS"}, {13}, {u"text/xml"}),
        Row<CMLFilter>("CMLFilter", 0, u"Chemical Markup Language", {"TEXT", "CML "}, {u"cml", u"xml"},
                       {u"chemical/x-cml", u"chemical/cml"}),
        Row<ConnectionFilter>("ConnectionFilter", 0, 14, {"TEXT"}, {14, 15},
                              {u"chemical/x-ct", u"chemical/ct"}),
        Row<GamessFilter>("GamessFilter", 0, 18, {"TEXT", "GAME"}, {22}, {12}),
        Row<GaussianFilter>("GaussianFilter", 0, 15, {"TEXT", "GAUS"}, {17, 18, u"COM"}, {9}),
        Row<FChkFilter>("FChkFilter", 0, 16, {"TEXT", "FChk"}, {19, 20}, {10}),
        Row<CubeFilter>("CubeFilter", 0, 17, {"TEXT", "GCub"}, {21, u"CUBE"}, {11}),
        Row<InternalFilter>("InternalFilter", 0, 19, {"TEXT", "IntC"}, {23}, {13}),
        Row<ISISSKCFilter>("ISISSKCFilter", 0, 20, {"mSKC"}, {24},
                           {u"chemical/x-mdl-isis", u"chemical/mdl-isis"}, kBinaryFormat),
        Row<ISISTGFFilter>("ISISTGFFilter", 0, 21, {"mTGF"}, {25},
                           {u"chemical/x-mdl-tgf", u"chemical/mdl-tgf"}),
        Row<MacroModelFilter>("MacroModelFilter", 0, 22, {"TEXT", "McMd"}, {26, 27, 28}, {14}),
        Row<MDLFilter>("MDLFilter(1)", 1, 23, {"TEXT", "mMOL"}, {29},
                       {u"chemical/x-mdl-molfile", u"chemical/mdl-molfile"}),
        Row<MDLFilter>("MDLFilter(2)", 2, 24, {"TEXT", "mMOL"}, {29},
                       {u"chemical/x-mdl-molfile-v3000", u"chemical/mdl-molfile-v3000"}),
        Row<CIFFilter>("CIFFilter", 0, 29, {"TEXT", "mCIF"}, {38}, {19}),
        Row<ChemNoteFilter>("ChemNoteFilter", 0, 25, {"TEXT"}, {30},
                            {u"chemical/x-msi-molfile", u"chemical/msi-molfile"}),
        Row<MOPACFilter>("MOPACFilter", 0, 26, {"TEXT", "Mopc"}, {31, 32, 33, 34}, {15}),
        Row<GPTFilter>("GPTFilter", 0, 27, {"TEXT", "MGpt"}, {35}, {16}),
        Row<PDBFilter>("PDBFilter", 0, 28, {"TEXT", "PDBk"}, {36, 37}, {17, 18}),
        Row<ROSDALFilter>("ROSDALFilter", 0, 31, {"TEXT"}, {40}, {}),
        Row<MaestroFilter>("MaestroFilter", 0, 30, {"TEXT", "Maes"}, {39}, {20}),
        Row<SDFilter>("SDFilter", 0, 32, {"TEXT", "mSDF"}, {41},
                      {u"chemical/x-mdl-sdfile", u"chemical/mdl-sdfile"}, kReservedFlagA),
        Row<SMDFilter>("SMDFilter", 0, 33, {"TEXT", "cSmd"}, {42}, {u"chemical/x-smd", u"chemical/smd"}),
        Row<SYBYLMolFilter>("SYBYLMolFilter", 0, 36, {"TEXT", "SbMl"}, {45}, {21}),
        Row<SYBYLMol2Filter>("SYBYLMol2Filter", 0, 37, {"TEXT", "SbM2"}, {46, 47, 48}, {22}, kReservedFlagA),
        Row<TinkerFilter>("TinkerFilter(19)", 19, 38, {"TNKR", "TEXT"}, {49}, {}),
        Row<TinkerFilter>("TinkerFilter(20)", 20, 39, {"TNK3", "TEXT"}, {49}, {}),
        Row<TinkerFilter>("TinkerFilter(21)", 21, 40, {"TNK3", "TEXT"}, {49}, {}),
        Row<SMILESFilter>("SMILESFilter", 0, 34, {"TEXT", "cSmi"}, {43},
                          {u"chemical/x-daylight-smiles", u"chemical/daylight-smiles", u"chemical/x-smiles",
                           u"chemical/smiles"}),
        Row<InChIFilter>("InChIFilter", 0, 35, {"TEXT", "InCh"}, {44},
                         {u"chemical/x-inchi", u"chemical/inchi"}),
        Row<ImageFilter>("ImageFilter", 43, 43, {"PICT"}, {54}, {23}, kBinaryFormat),
        Row<EMFFilter>("EMFFilter", 0, 42, {"PICT"}, {53}, {u"image/emf"}, kBinaryFormat),
        Row<WMFFilter>("WMFFilter", 0, 41, {"PICT"}, {52}, {u"image/wmf"}, kBinaryFormat),
        Row<ImageFilter>("ImageFilter", 46, 46, {"GIFf"}, {50}, {u"image/gif"}, kBinaryFormat),
        Row<ImageFilter>("ImageFilter", 47, 47, {"Jpeg"}, {51}, {24}, kBinaryFormat),
        Row<ImageFilter>("ImageFilter", 50, 50, {"PNGf"}, {57}, {u"image/png"}, kBinaryFormat),
        Row<EPSFilter>("EPSFilter", 0, 7, {"EPSF"}, {16}, {u"application/postscript"}),
        Row<QD3DMFFilter>("QD3DMFFilter", 0, 48, {"3DMF"}, {55}, {u"x-world/x-3dmf"}, kBinaryFormat),
        Row<ImageFilter>("ImageFilter", 49, 49, {"TIFF"}, {56}, {u"image/tiff"}, kBinaryFormat),
        Row<AVIFilter>("AVIFilter", 0, 51, {"MooV"}, {59}, {u"video/x-msvideo"}, kBinaryFormat),
        Row<TableFilter>("TableFilter", 0, 0, {"VRTS"}, {5}, {}),
    };
    // The vector is const and static, so it never reallocates and references to its rows stay
    // valid.
    return rows;
}

// The type must match exactly: EMFFilter derives from ImageFilter yet needs a row of its own.
// FilterRowOf<ImageFilter>(48) would throw, because name item 48 belongs to QD3DMFFilter and no
// ImageFilter row has that variant.
const FilterRow& FindFilterRow(std::type_index type, int variant) {
    // The first match wins, so a pair of class and variant must stand in one row only; a second
    // row with the same pair would make a filter that registers under the first one's names.
    for (const FilterRow& row : FilterRows())
        if (row.type == type && row.variant == variant) return row;
    // Filters ask for their row while being constructed, so the exception leaves the constructor
    // and no half-registered filter joins the list.
    throw std::logic_error(std::string("no filter row for the class ") + type.name() + " and variant " +
                           std::to_string(variant));
}
