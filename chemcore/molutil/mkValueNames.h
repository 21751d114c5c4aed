// The texts of the core's coded values in dumps, difference reports and messages: flag words, stereo
// descriptors, radicals, charges, bond orders, isotope kinds, query atoms and bonds, graphical stereo and
// reaction-centre marks. Pure functions of their arguments; `reversed` is true when the atom being listed
// is the bond's second atom.
#pragma once

#include <cstdint>
#include <string>

class mkQueryAtom;
class mkQueryBond;
class mkReaction;

std::string MolFlagsToText(std::uint32_t flags);
std::string AtomFlagsToText(std::uint32_t flags);
std::string BondFlagsToText(std::uint32_t flags);
std::string StereoDescriptorName(int value);
char StereoDescriptorChar(int value);
std::string ExternalStereoName(int value);
char ExternalStereoChar(int value);
char RadicalChar(int radical);
std::string ChargeText(int charge);
char BondOrderSymbol(int order, bool reversed);
std::string BondOrderName(int order, bool reversed);
std::string IsotopeKindName(int kind, bool abbreviate);
char IsotopeKindChar(int kind);
std::string SubstituentCountKindName(int kind);
std::string ReactionCenterOriginText(const mkReaction& reaction);
std::string ReactionStereoName(int value);
std::string QueryBondText(const mkQueryBond& bond, bool compact);
std::string QueryAtomText(const mkQueryAtom& atom, bool compact, bool withLinkNode);
char GStereoChar(int code, bool reversed);
std::string RxnCenterMarkName(int mark);
