// The superatom (nickname atom): an atom that stands for a whole group. It holds the group as an inner
// molecule and one link per bond between the group and the molecule around it (the outer molecule). The
// inner molecule marks each place where an outer atom attaches with a connection-point atom (element 243)
// bonded to the inner atom that really carries the bond (the internal anchor).
#pragma once

#include <cstdint>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"

struct mkSuperatomLink {
    std::int32_t aExternalConnectingAtom = -1; // the outer atom bonded to the superatom; -1 = unknown
    std::int32_t aInternalConnectingAtom = -1; // the inner connection point standing for it; -1 = none yet
    std::int32_t aInternalAnchorAtom = -1;     // the inner atom that receives the outer bond on expansion
    bool operator==(const mkSuperatomLink&) const = default;
};

class mkSuperatom : public mkAtom {
public:
    mkSuperatom();
    // The inner molecule is a copy of `molecule`, or with takeOver receives its contents (leaving it
    // empty). `anchor` is the superatom's own number in the outer molecule (-1 = not rooted).
    mkSuperatom(mkMolecule& molecule, std::int32_t anchor, bool takeOver);
    mkSuperatom(const mkSuperatom& other);
    mkSuperatom& operator=(const mkSuperatom& other);
    ~mkSuperatom() override;

    std::int32_t GetObjectType() const override { return kmkTypeSuperatom; }
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkObject* other, mkCompareContext& context, int index) override;
    mkAtom* Clone() const override;
    bool IsSuperatom() const override { return true; }
    // Validate without an outer molecule and without repairs; problems are reported at once.
    bool IsValid() const override;

    // Outer references: the anchor and the links' external atoms.
    void ReplaceAtomRef(int atom, const mkSet& replacement) override;
    void RenumberAtomRefsByMap(const mkNumberMap& map) override;
    void RenumberAtomRefs(const mkNumberTable& table) override;
    // Inner references: the links' internal connecting atoms and internal anchors (after the inner molecule
    // was renumbered).
    void RenumberInnerRefs(const mkNumberTable& table);

    void CopyFrom(const mkSuperatom& other);
    // Exchanges inner molecules, anchors and links; the mkAtom members stay.
    void Swap(mkSuperatom& other);

    int NumLinks() const { return static_cast<int>(m_links.size()); }
    mkSuperatomLink& GetLink(int i) { return m_links[static_cast<std::size_t>(i)]; }
    const mkSuperatomLink& GetLink(int i) const { return m_links[static_cast<std::size_t>(i)]; }
    void AddLink(const mkSuperatomLink& link) { m_links.push_back(link); }
    std::vector<mkSuperatomLink>& Links() { return m_links; }
    mkMolecule& GetMolecule() { return m_innerMol; }
    const mkMolecule& GetMolecule() const { return m_innerMol; }

    // True when the inner molecule has no atoms or only connection points.
    bool IsConnectionPointsOnly() const;
    // The links point at existing inner atoms and their connection points have element 243. The first
    // problem goes to the destination and its delivery is the result.
    bool IsInternallyValid(mkErrDest errors) const;
    // Gives every link an inner connection point; true when it added any.
    bool EnsureConnectionPoints();
    // Lays the inner molecule out at the outer molecule's bond length and moves it onto the superatom's
    // place. False when the superatom is not rooted at an atom of the outer molecule.
    bool FitToOuterMolecule(mkMolecule& outer);
    // Creates the single link of an unlinked superatom whose atom has one neighbour, when the inner
    // molecule has exactly one connection point with one neighbour.
    bool BindToSoleNeighbour(mkMolecule& outer, int number);
    // The links agree with the outer molecule; with allowFix the single link of a superatom with one
    // neighbour is repaired (fixed is then set).
    bool CheckBinding(mkMolecule& outer, bool allowFix, mkErrDest errors, bool* fixed);
    // Roots the superatom at `number`: the anchor becomes the number and link i's external atom its i-th
    // neighbour. False, with nothing changed, when the number is not an atom of the outer molecule or the
    // atom has fewer neighbours than the superatom has links.
    bool RootAt(mkMolecule& outer, int number);
    // The superatom's structure check: element, inner molecule, links, and with an outer molecule in the
    // context the binding (repaired when the context allows it).
    bool Validate(mkValidationContext& context, int number) override;
    // Text dump on the core output: validity, anchor, link table, inner molecule.
    void Dump(int flags, int rgroupArg) const;

    // The seed of the layout's random scatter (the current time unless a test installs its own).
    using SeedSourceFn = std::uint32_t (*)();
    static SeedSourceFn s_seedSource;

    std::int32_t m_aExternalAnchorAtom = -1;

private:
    mkMolecule m_innerMol;
    std::vector<mkSuperatomLink> m_links;
};
