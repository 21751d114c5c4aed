// The chemistry core's error objects: severity, code, message and a chain of further errors; the exception
// that carries them; the error destinations and the code texts of the "MK Error" table.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "chemcore/objects/mkObject.h"

// Codes of the core (2000 to 2299); their texts are the rows of the "MK Error" table.
inline constexpr long kmkErrNoError = 2000;
inline constexpr long kmkErrTextOnly = 2001; // an error built from text alone; has no row
inline constexpr long kmkErrWinErr = 2002;
inline constexpr long kmkErrReadingMolfile = 2003;
inline constexpr long kmkErrUnidentified = 2009;
inline constexpr long kmkErrSourceFile = 2010;
inline constexpr long kmkErrBondAtomNumber = 2011;
inline constexpr long kmkErrNonsensicalCount = 2012;
inline constexpr long kmkErrUnrecognizedAtomType = 2014;
inline constexpr long kmkErrUnrecognizedAtomTypeAsk = 2015;
inline constexpr long kmkErrCouldNotMakeSense = 2016;
inline constexpr long kmkErrDuplicateBond = 2017;
inline constexpr long kmkErrSelfBond = 2018;
inline constexpr long kmkErrRecursing = 2020;
inline constexpr long kmkErrLowMemory = 2030;
inline constexpr long kmkErrStereoPlanar = 2052;
inline constexpr long kmkErrStereoCoincident = 2053;
inline constexpr long kmkErrStereoCollinear = 2054;
inline constexpr long kmkErrStereoConflicting = 2056;
inline constexpr long kmkErrAmbiguousAtomStereo = 2057;
inline constexpr long kmkErrAmbiguousBondStereo = 2058;
inline constexpr long kmkErrGeminalCollinear = 2059;
inline constexpr long kmkErrAtomHadType = 2060;
inline constexpr long kmkErrFatallyCorrupt = 2061;
inline constexpr long kmkErrPatchable = 2062;
inline constexpr long kmkErrFaultyOrComplex = 2063;
inline constexpr long kmkErrQueryFeatures = 2064;
inline constexpr long kmkErrQueryFlag = 2067;
inline constexpr long kmkErrIllegalBondOrder = 2068;
inline constexpr long kmkErrEmptyReactionPart = 2070;
inline constexpr long kmkErrQueryAtomNoProperties = 2072;
inline constexpr long kmkErrQueryBondNoProperties = 2073;
inline constexpr long kmkErrNicknameBadAtom = 2074;
inline constexpr long kmkErrNicknameWrongType = 2075;
inline constexpr long kmkErrNicknameBinding = 2076;
inline constexpr long kmkErrIllegalStereoCode = 2077;
inline constexpr long kmkErrMapIllegalAtom = 2078;
inline constexpr long kmkErrMapNotReciprocated = 2079;
inline constexpr long kmkErrMapSameMolecule = 2080;
inline constexpr long kmkErrMapToSelf = 2081;
inline constexpr long kmkErrMolfileLine = 2082;
inline constexpr long kmkErrRingSystemTooComplex = 2150;
inline constexpr long kmkErrDeleteFile = 2151;
inline constexpr long kmkErrRenameFile = 2152;
inline constexpr long kmkErrEndOfFile = 2153;
inline constexpr long kmkErrNotAngstrom = 2160;
inline constexpr long kmkErrNotMassBalanced = 2161;
inline constexpr long kmkErrGraphicsNotInterpreted = 2162;
inline constexpr long kmkErrUnrecognizedAtomText = 2163;
inline constexpr long kmkErrRAtomWithLabel = 2164;
inline constexpr long kmkErrIsotopicMass = 2165;
inline constexpr long kmkErrLinkNodeBond = 2167;
inline constexpr long kmkErrStreamFormat = 2170;
inline constexpr long kmkErrPerceptionFailed = 2200;
inline constexpr long kmkErrUninterpretedAtoms = 2201;
inline constexpr long kmkErrSimilarityOverReaction = 2202;
inline constexpr long kmkErrSimilarityVariable = 2203;
inline constexpr long kmkErrFullSearchVariable = 2204;
inline constexpr long kmkErrQueryHitsNothing = 2205;
inline constexpr long kmkErrDefectiveRGroup = 2206;
inline constexpr long kmkErrTooManyGenerics = 2207;
inline constexpr long kmkErrNoRAtoms = 2208;
inline constexpr long kmkErrNoQuery = 2209;
inline constexpr long kmkErrProgramError = 2210;

// Severities.
inline constexpr std::int32_t kmkSevInfo = 1;
inline constexpr std::int32_t kmkSevWarning = 2;
inline constexpr std::int32_t kmkSevError = 3;

// Where an operation that can fail sends its errors: report now, discard, throw, or the address of the
// caller's mkErr* holder (see mkHolderDest).
using mkErrDest = std::uintptr_t;
inline constexpr mkErrDest kmkErrDest_Report = 0;
inline constexpr mkErrDest kmkErrDest_Discard = 16;
inline constexpr mkErrDest kmkErrDest_Throw = 32;

class mkErr : public mkObject {
public:
    // Message from a printf format and its arguments; a ".e.", ".w." or ".i." prefix sets the severity.
    explicit mkErr(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A coded error: the code's text is the format of the arguments.
    explicit mkErr(long code, ...);
    // The same with an argument list. (Factories rather than constructors, so that a literal 0 given as
    // the first printf argument can never be taken for an argument list.)
    static mkErr* FromFormatV(const char* format, va_list arguments);
    static mkErr* FromCodeV(long code, va_list arguments);
    // An error whose message and template are `text` as it stands (no format is applied to it).
    static mkErr* FromText(const std::string& text);

    mkErr(const mkErr& other);            // deep copy of the chain; the copy is unmarked
    mkErr& operator=(const mkErr& other); // keeps the target's marker
    ~mkErr() override;                    // deletes the rest of the chain

    // The validity test; also clears a link of the error to itself.
    bool IsValid() const override;
    // IsValid along the chain; false for a null head or any invalid member.
    static bool IsChainValid(const mkErr* head);

    // The first error marked principal; when none and `fallback`, the last unmarked error, else the last.
    mkErr* FindPrincipal(bool fallback);
    // Marks this error; with marker 1 an existing principal of the chain is kept (keepExisting: nothing
    // changes) or demoted to -1.
    void SetPrincipal(bool keepExisting = true, int marker = 1);
    // Appends this chain behind head's last error and returns head; returns this when head is null.
    mkErr* AppendTo(mkErr* head);
    // The last error of the chain.
    mkErr* Last();
    // The number of errors of the chain.
    int ChainLength() const;

    // The report policy: log, report callback, core output, message box in interactive mode. Returns the
    // answer (one bit of `flags`, or the default).
    int Report(unsigned flags, int defaultAnswer, void* context = nullptr);
    // Report, then throw the error when the answer is 1 and flags has bit 2, else delete it.
    static int ReportAndDelete(mkErr* error, unsigned flags, int defaultAnswer);
    // Whether the chain's principal (with fallback) is in the suppression list.
    bool IsSuppressed();
    // Adds the chain's principal (with fallback) to the suppression list; returns its id.
    int Suppress();

    std::int32_t m_severity = 0;
    std::string m_message;
    std::string m_template;
    std::int32_t m_code = static_cast<std::int32_t>(kmkErrTextOnly);
    mkErr* m_next = nullptr;
    std::int32_t m_principal = 0;

private:
    mkErr() = default;
    static mkErr* CopyChain(const mkErr* from);
    void Build(const std::string& rawText, va_list arguments);
    void BuildCoded(long code, va_list arguments);
};

// The exception that carries an mkErr (owned).
class mkErr2 : public std::runtime_error {
public:
    explicit mkErr2(mkErr* error);
    mkErr2(const mkErr2& other);
    mkErr2& operator=(const mkErr2& other);
    ~mkErr2() override;

    mkErr* GetError() const { return m_error; }
    // Gives up ownership of the carried error.
    mkErr* Release();

private:
    mkErr* m_error;
};

// Process-wide hooks, empty unless a caller installs one.
using mkErrCodeTextHookFn = std::string (*)(long code);
using mkErrTranslateHookFn = std::string (*)(mkErr* error, const std::string& text);
using mkErrCreatedHookFn = void (*)(mkErr* error);
using mkErrReportHookFn = int (*)(mkErr* error, unsigned flags, int defaultAnswer, void* context);
extern mkErrCodeTextHookFn mkErrCodeTextHook;
extern mkErrTranslateHookFn mkErrTranslateHook;
extern mkErrCreatedHookFn mkErrCreatedHook;
extern mkErrReportHookFn mkErrReportHook;

// The destination value of a holder variable.
inline mkErrDest mkHolderDest(mkErr*& holder) {
    return reinterpret_cast<mkErrDest>(&holder);
}
// False for report, discard and throw; true for a holder address.
bool mkIsErrorHolder(mkErrDest destination);

// Delivery; each returns false.
bool mkDeliverError(mkErrDest destination, mkErr* error);
bool mkDeliverErrorText(mkErrDest destination, const std::string& text);
bool mkDeliverErrorCode(mkErrDest destination, long code);

// A new error from the code (or printf text) whose chain continues with `cause`.
mkErr* mkWrapError(mkErr* cause, long code, ...);
mkErr* mkWrapErrorText(mkErr* cause, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Deletes the held chain and clears the holder.
void mkDeleteError(mkErr** holder);
// Builds an error from the printf text and reports it (flags 16, default answer 0).
void mkReportf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of a code: the "MK Error" row for 2000-2299, else the code-text hook, else "Error #<code>".
std::string mkErrorCodeText(long code);
// The last n characters of text (all of it when shorter).
std::string mkStringTail(const std::string& text, std::size_t n);
