// The reaction's atom-to-atom map: links, joined mapping, partners on the other side, map numbers, the
// reading of per-atom map vectors and the extraction of one step for the mapper.
#include <unordered_map>

#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkReaction.h"

namespace {

bool InMap(const mkSetArray& map, int atom) {
    return atom >= 0 && static_cast<std::uint32_t>(atom) < map.Count();
}

} // namespace

// An atom outside the map yields the shared empty set, so callers need no check of their own.
// Otherwise the reference points into the map itself and shows later changes; copy it before
// unlinking while walking it.
const mkSet& mkReaction::GetMappedAtoms(int atom) const {
    if (!InMap(m_amap, atom)) return mkEmptySet();
    return m_amap[static_cast<std::uint32_t>(atom)];
}

// Both directions are written, which keeps the map symmetric. Equal atoms are not refused here, so
// callers must rule them out.
void mkReaction::LinkAtoms(int p, int q) {
    if (!InMap(m_amap, p) || !InMap(m_amap, q)) return;
    m_amap[static_cast<std::uint32_t>(p)].SetMember(q);
    m_amap[static_cast<std::uint32_t>(q)].SetMember(p);
}

void mkReaction::UnlinkAtoms(int p, int q) {
    if (!InMap(m_amap, p) || !InMap(m_amap, q)) return;
    m_amap[static_cast<std::uint32_t>(p)].SetMember(q, false);
    m_amap[static_cast<std::uint32_t>(q)].SetMember(p, false);
}

// Replaces all links of the atom by a single one. Other links that the partner already has are
// kept.
void mkReaction::SetMapPartner(int atom, int partner) {
    if (atom == partner || !InMap(m_amap, atom) || !InMap(m_amap, partner)) return;
    const mkSet former = m_amap[static_cast<std::uint32_t>(atom)];
    for (int q = former.Next(-1); q >= 0; q = former.Next(q))
        UnlinkAtoms(atom, q);
    LinkAtoms(atom, partner);
}

// Adds a link and carries existing partners over. If 1 and 5 are linked, MapAtoms(5, 9) first
// links 9 with 1 and then 5 with 9, so all three are partners of each other.
void mkReaction::MapAtoms(int i, int j) {
    const int n = GetNA();
    if (i < 0 || j < 0 || i >= n || j >= n || i == j || !InMap(m_amap, i) || !InMap(m_amap, j)) return;
    const mkSet earlier = m_amap[static_cast<std::uint32_t>(i)];
    for (int k = earlier.Next(-1); k >= 0; k = earlier.Next(k))
        if (k != j) LinkAtoms(j, k);
    // The partners of j include those just added.
    const mkSet& partners = m_amap[static_cast<std::uint32_t>(j)];
    // Walking the live row of j is possible because these links write to rows i and k, not to row
    // j.
    for (int k = partners.Next(-1); k >= 0; k = partners.Next(k))
        if (k != i) LinkAtoms(i, k);
    LinkAtoms(i, j);
}

int mkReaction::GetMappedAtom(int atom) const {
    const mkSet& partners = GetMappedAtoms(atom);
    // With no partner this gives -1, with one partner that atom.
    if (partners.Count() <= 1) return partners.Next(-1);
    // Several partners are settled by side: an atom in the first range looks in the last range,
    // any other atom looks in the first. In A -> B -> C, an atom of A mapped into both B and C
    // returns the one in C, and an atom of B returns its partner in A. If that range holds no
    // partner, the result is -1.
    const mkSet other = GetRangeAtoms(GetRangeAtoms(0).IsMember(atom) ? NumRanges() - 1 : 0);
    for (int p = partners.Next(-1); p >= 0; p = partners.Next(p))
        if (other.IsMember(p)) return p;
    return -1;
}

void mkReaction::ResetMapAndCenter() {
    m_amap.ClearAll();
    // The map gets one row per current atom, so LinkAtoms accepts every atom afterwards.
    m_amap.Resize(GetNA(), GetNA(), true);
    // Only these bits are cleared; the other centre flags keep their values.
    m_rxnCenterFlags &= ~(kmkRxnMapByMapper | kmkRxnScreenable | kmkRxnMapSupplied | kmkRxnMapBit8);
    ClearStepRecords();
}

void mkReaction::ExtractStep(int step, mkReaction& output, mkNumberTable* atomTable, mkNumberTable* bondTable,
                             mkNumberTable* table3, mkNumberTable* table4) {
    output.Clear();
    mkNumberTable localAtoms;
    mkNumberTable& atomsOut = atomTable ? *atomTable : localAtoms;
    // Ranges are pairs of first and last component, both included, so an empty range has its last
    // below its first.
    const auto r1 = GetRange(step);
    const auto r2 = GetRange(step + 1);
    if (r1.second < r1.first && r2.second < r2.first) return;
    mkSet atoms = GetRangeAtoms(step + 1);
    atoms.UniteWith(GetRangeAtoms(step));
    mkCopySubstructure(output, *this, atoms, nullptr, &atomsOut, bondTable, table3, table4);

    const int count = atoms.Count();
    const int first = r1.first;
    const int last = r2.second;
    output.m_frags.Resize(last - first + 1, count, true);
    // Components are renumbered from 0 by subtracting the first one of the step.
    for (int k = first; k <= last; ++k) {
        mkSet members = mkMapSet(GetComponentAtoms(k), atomsOut, count);
        output.m_frags[static_cast<std::uint32_t>(k - first)] = members;
        output.IndexComponentAtoms(k - first);
    }
    output.m_amap.Resize(count, count, true);
    for (int s = atoms.Next(-1); s >= 0; s = atoms.Next(s)) {
        const std::int32_t to = atomsOut[static_cast<std::size_t>(s)];
        if (to < 0 || to >= count) continue;
        // Rows and partners go through the same table, so the copied map uses the copy's atom
        // numbers throughout.
        output.m_amap[static_cast<std::uint32_t>(to)] = mkMapSet(GetMappedAtoms(s), atomsOut, count);
    }
    output.m_compNames.assign(static_cast<std::size_t>(last - first + 1), std::string());
    output.m_involvedAs.clear();
    for (int k = first; k <= last; ++k) {
        // Roles are set anew for this one step instead of copied, so a component that is both
        // product and reactant in the whole reaction gets a single role here. With ranges (0, 1)
        // and (2, 3) the result is reactant, reactant with plus, product, product with plus; the
        // first product has no plus because the arrow stands before it.
        const bool reactant = k <= r1.second;
        const bool leading = k == (reactant ? r1.first : r2.first);
        output.m_involvedAs.push_back(
            static_cast<std::uint8_t>((reactant ? kRxnReactant : kRxnProduct) | (leading ? 0 : kRxnPlus)));
    }
    output.m_compRanges.clear();
}

// Gives each atom and its partners a common number, counting from 1 in the order of the lowest
// atom, with 0 for unmapped atoms. Links 0-3 and 1-2 among five atoms give 1, 2, 2, 1, 0.
void mkReactionAtomMapNumbers(const mkReaction& reaction, std::vector<std::int32_t>& numbers) {
    const int n = reaction.GetNA();
    numbers.assign(static_cast<std::size_t>(n), 0);
    mkSet pending(n);
    pending.Fill();
    std::int32_t group = 0;
    for (int a = pending.Next(-1); a >= 0; a = pending.Next(a)) {
        const mkSet& partners = reaction.GetMappedAtoms(a);
        if (partners.IsEmpty()) continue;
        ++group;
        numbers[static_cast<std::size_t>(a)] = group;
        for (int b = partners.Next(-1); b >= 0; b = partners.Next(b)) {
            if (b < n) numbers[static_cast<std::size_t>(b)] = group;
            // Partners leave the pending set, so their group is not numbered a second time.
            pending.SetMember(b, false);
        }
    }
}

// Turns equal numbers into links: 1, 2, 2, 1, 0 links atoms 0-3 and 1-2. The vector should have
// one entry per atom, since links to atoms outside the map are ignored.
void mkSetAtomMapFromNumbers(const std::vector<std::int32_t>& numbers, mkReaction& reaction) {
    reaction.ResetMapAndCenter();
    const int n = static_cast<int>(numbers.size());
    mkSet pending(n);
    pending.Fill();
    for (int a = pending.Next(-1); a >= 0; a = pending.Next(a)) {
        const std::int32_t number = numbers[static_cast<std::size_t>(a)];
        if (number == 0) continue;
        mkSet group(n);
        // Searching after a is enough, because an earlier atom with this number would already have
        // claimed the group.
        for (int b = pending.Next(a); b >= 0; b = pending.Next(b))
            if (numbers[static_cast<std::size_t>(b)] == number) group.SetMember(b);
        // A number that occurs only once links nothing.
        if (group.IsEmpty()) continue;
        group.SetMember(a);
        // Every pair of the group is linked, so three atoms sharing a number are all partners of
        // each other.
        for (int x = group.Next(-1); x >= 0; x = group.Next(x))
            for (int y = group.Next(-1); y >= 0; y = group.Next(y))
                if (x != y) reaction.LinkAtoms(x, y);
        pending.RemoveAll(group);
    }
}

// Tests three readings of a vector: kinds[0] group numbers shared by at least two atoms, kinds[1]
// partner indexes from 0, kinds[2] partner indexes from 1. For four atoms, {1, 2, 1, 2} fits only
// the first, {2, 3, 0, 1} only the second and {3, 4, 1, 2} only the third. The result is true if
// exactly one reading fits or if the vector holds no map.
bool mkClassifyAtomMapVector(const std::vector<std::int32_t>& values, bool& noMap, bool kinds[3]) {
    kinds[0] = kinds[1] = kinds[2] = true;
    const std::int64_t n = static_cast<std::int64_t>(values.size());
    // The last index of every value tells at once whether a later index carries it.
    std::unordered_map<std::int32_t, std::int64_t> lastIndex;
    for (std::int64_t b = 0; b < n; ++b)
        lastIndex[values[static_cast<std::size_t>(b)]] = b;
    std::unordered_map<std::int32_t, bool> paired;
    noMap = true;
    for (std::int64_t b = 0; b < n; ++b) {
        const std::int32_t v = values[static_cast<std::size_t>(b)];
        if (v != 0 && v != -1) noMap = false;
        // As an entry for "no partner", -1 is compatible only with indexes counted from 0.
        if (v == -1) {
            kinds[2] = kinds[0] = false;
            continue;
        }
        if (v < 0 || v > n - 1 || values[static_cast<std::size_t>(v)] != b) kinds[1] = false;
        if (v < 0 || v > n) {
            kinds[2] = false;
        } else if (v == 0) {
            // Zero means unmapped in the two other readings; as an index from 0 it has already
            // been tested above.
            continue;
        } else if (values[static_cast<std::size_t>(v) - 1] != b + 1) {
            kinds[2] = false;
        }
        // The first occurrence sees a later one and marks the value, so the last occurrence passes
        // as well.
        if (!paired[v] && lastIndex[v] > b) paired[v] = true;
        if (!paired[v]) kinds[0] = false;
    }
    if (noMap) return true;
    // More than one fit is ambiguous and gives false: {1, 0} is a pair counted from 0, but also
    // atom 1 pointing at itself counted from 1.
    return (kinds[0] ? 1 : 0) + (kinds[1] ? 1 : 0) + (kinds[2] ? 1 : 0) == 1;
}

// A stored version wins over the requested one. Otherwise the request maps to one of five values,
// not always downwards: 30 gives 23, but 40 gives 44. Zero gives the same 64 as any version above
// 63.
std::uint16_t mkQuantizeRxnCenterVersion(int version, std::uint16_t stored) {
    if (stored != 0) return stored;
    if (version == 0) return 64;
    if (version < 23) return 22;
    if (version <= 32) return 23;
    if (version <= 44) return 44;
    if (version <= 63) return 45;
    return 64;
}

const char* mkRxnCenterOriginText(const mkMolecule& reaction) {
    switch (reaction.MolFlags & kmkMolRxnCenterMask) {
    case kmkRxnOriginExtern:
        return "Externally supplied";
    case kmkRxnOriginGenerated:
        return "Hvk-generated";
    case kmkRxnOriginSynthesized:
        return "Synthesized";
    default:
        return "???";
    }
}

// ---- the copy of a step
// ---------------------------------------------------------------------------------------------

void mkCopySubstructure(mkMolecule& destination, mkMolecule& source, const mkSet& atoms, const mkSet* bonds,
                        mkNumberTable* atomTable, mkNumberTable* bondTable, mkNumberTable* table3,
                        mkNumberTable* table4) {
    mkNumberTable localBonds;
    mkNumberTable& bondsOut = bondTable ? *bondTable : localBonds;
    // The qualified call fills only the molecule part. For a reaction as destination, its own
    // AddFragment would append a component, whereas ExtractStep sets up the components itself.
    destination.mkMolecule::AddFragment(source, 0, atomTable, &bondsOut, &atoms, 0, -1);
    if (bonds) {
        // Bonds among the atoms that the caller did not ask for are taken out again.
        mkSet unwanted(destination.GetNB());
        // The table is indexed by source bond and holds destination bonds, so the test uses the
        // index and the deletion uses the value.
        for (std::size_t b = 0; b < bondsOut.size(); ++b)
            if (bondsOut[b] >= 0 && !bonds->IsMember(static_cast<int>(b))) unwanted.SetMember(bondsOut[b]);
        if (!unwanted.IsEmpty()) {
            mkNumberTable closed;
            destination.mkMolecule::DeleteAtomsAndBonds(mkSet(0), unwanted, false, true, nullptr, &closed);
            // Deleting closes the gaps in the bond numbers, so the table is passed through the
            // second one. With entries {0, 1, 2} and bond 1 taken out, the caller gets {0, -1, 1}.
            for (std::int32_t& entry : bondsOut)
                if (entry >= 0)
                    entry = static_cast<std::size_t>(entry) < closed.size()
                                ? closed[static_cast<std::size_t>(entry)]
                                : -1;
        }
    }
    if (table3) table3->clear();
    if (table4) table4->clear();
}
