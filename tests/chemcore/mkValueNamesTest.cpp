// Texts of coded values: flag words with their sub-fields, stereo characters, charges, radicals, bond
// orders, graphical stereo letters, reaction-centre marks and query atom and bond texts.
#include <gtest/gtest.h>

#include <string>

#include "chemcore/molutil/mkValueNames.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "mkMoleculeTestSupport.h"

// Numbers outside a table still give a result: mark 9 keeps its number inside the fallback text,
// and stereo letter 10 becomes '?'.
TEST(mkValueNamesTest, FixedMappings) {
    EXPECT_EQ(GStereoChar(1, true), 'u');
    EXPECT_EQ(GStereoChar(4, true), 'H');
    EXPECT_EQ(GStereoChar(10, false), '?');
    EXPECT_EQ(GStereoChar(0, false), ' ');
    EXPECT_EQ(RxnCenterMarkName(9), "<RxnCenterTypes 9>");
    EXPECT_EQ(RxnCenterMarkName(3), "changed");
    EXPECT_EQ(ChargeText(4095), "W");
    EXPECT_EQ(ChargeText(-2), "-2");
    EXPECT_EQ(ChargeText(0), " ");
    // 7 and -1 both end in the binary digits 11, the same low two bits as 3, and both print as
    // '3'.
    EXPECT_EQ(RadicalChar(7), '3');
    EXPECT_EQ(RadicalChar(-1), '3');
    EXPECT_EQ(StereoDescriptorChar(4), 'X');
    EXPECT_EQ(StereoDescriptorName(9), "?");
    EXPECT_EQ(BondOrderSymbol(5, true), '<');
    EXPECT_EQ(BondOrderSymbol(8, false), '?');
    EXPECT_EQ(BondOrderName(5, false), "Dative>");
    EXPECT_EQ(BondOrderName(6, false), "Deloc");
    EXPECT_EQ(IsotopeKindChar(5), 'T');
    EXPECT_EQ(IsotopeKindName(5, true), "NN");
    EXPECT_EQ(IsotopeKindName(3, true), "E");
    EXPECT_EQ(ReactionStereoName(0), "");
}

TEST(mkValueNamesTest, FlagWords) {
    // The sub-field starts at bit 2, so the number before the shift is its value: 1 prints P1, 4
    // prints nothing and 6 prints '?'.
    EXPECT_EQ(AtomFlagsToText(4u << 2), "");
    EXPECT_EQ(AtomFlagsToText(1u << 2), "MstSter=P1");
    EXPECT_EQ(AtomFlagsToText(6u << 2), "MstSter=?");
    EXPECT_EQ(AtomFlagsToText(0x1u | (2u << 11) | (1u << 14)), "MstRing,NonGSter=P2,RxnSter=Inv");
    EXPECT_EQ(MolFlagsToText(3u << 10), "");
    EXPECT_EQ(MolFlagsToText(0x100u | (1u << 10)), "Chiral,RC_Hvk");
    // Zero is a named value of the sub-field at bit 10, so an empty word still gives a text, while
    // value 3 above gives none.
    EXPECT_EQ(MolFlagsToText(0), "RC_Extern");
    EXPECT_EQ(BondFlagsToText(0x80u | (3u << 12)), "Colored,NonGSter=<unspecified>");
}

TEST(mkValueNamesTest, QueryTexts) {
    mkQueryBond list(0, 1, kmkOrderList);
    list.m_qOrders = SetOf({1, 2});
    EXPECT_EQ(QueryBondText(list, true), "{-=}");
    mkQueryBond any(0, 1, kmkOrderAny);
    any.m_qBondTopology = 2;
    EXPECT_EQ(QueryBondText(any, true), "{W} <Chain>");
    EXPECT_EQ(QueryBondText(any, false), "{Any} <topology = Chain>");

    mkQueryAtom atom(6);
    EXPECT_EQ(QueryAtomText(atom, false, true), "");
    atom.m_qNumRingBonds = {2, 2};
    atom.m_qHCountRange = {0, 1};
    EXPECT_EQ(QueryAtomText(atom, false, true), "<Ring bond count = 2-2(simple ring)><Impl_H range = 0-1>");
    // The repeat count is set last but printed between ring bonds and hydrogens, so the order of
    // the parts does not follow the order of assignment.
    atom.m_repeatCount = {1, 3};
    EXPECT_EQ(QueryAtomText(atom, true, true), "<R2-2><LN1-3><Impl_H 0-1>");
}
