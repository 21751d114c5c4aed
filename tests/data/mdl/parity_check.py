#!/usr/bin/python3
"""Checks the atom parities and ring-bond counts of molfiles we wrote, as RDKit reads them.

  parity_check.py OURS.sdf

For every record, each atom's parity column (RDKit's "molParity") must be the parity of the configuration
RDKit itself perceives from the record's wedges or coordinates: its neighbours numbered by atom number with
hydrogens last, 1 when, seen with the last one pointing away, the others run clockwise, 2 anticlockwise.
An atom RDKit sees as no stereo centre has parity 0, or 3 where the writer marks a centre left open; the
atoms of KNOWN differ for the reason given there. A
record with a data item "ring bonds" ("atom:count" words, atoms from 1) must read with exactly those
ring-bond count queries. Run with Debian's python3 (python3-rdkit); exits 1 on any failure.
"""
import re
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

# Where the parity column and RDKit's perception differ for a known reason: (record name, atom number).
KNOWN = {
    # Differences of the drawing's reading listed in tests/data/molecules/stereo_differences.txt.
    ("5282186", 14): "wedges from both ends",
    ("2998785", 7): "projection drawing",
    ("2998785", 8): "projection drawing",
    ("2998785", 9): "projection drawing",
}


def expected_parity(mol, atom):
    tag = atom.GetChiralTag()
    if tag not in (Chem.ChiralType.CHI_TETRAHEDRAL_CW, Chem.ChiralType.CHI_TETRAHEDRAL_CCW):
        return None
    # The tag holds for the order of the atom's bonds, implicit hydrogens added as the last neighbours.
    order = [b.GetOtherAtomIdx(atom.GetIdx()) for b in atom.GetBonds()]
    if atom.GetTotalNumHs() + len(order) > 4:
        return None
    order += [len(mol.GetAtoms()) + k for k in range(4 - len(order))]
    key = lambda i: (i >= mol.GetNumAtoms() or mol.GetAtomWithIdx(i).GetAtomicNum() == 1, i)
    target = sorted(order, key=key)
    swaps, current = 0, list(order)
    for i in range(len(current)):
        j = current.index(target[i])
        if j != i:
            current[i], current[j] = current[j], current[i]
            swaps += 1
    clockwise = (tag == Chem.ChiralType.CHI_TETRAHEDRAL_CW) != (swaps % 2 == 1)
    return 1 if clockwise else 2


def ring_bond_queries(mol):
    out = {}
    for atom in mol.GetAtoms():
        if atom.HasQuery():
            m = re.search(r"AtomRingBondCount (-?\d+) = val", atom.DescribeQuery())
            if m:
                out[atom.GetIdx() + 1] = int(m.group(1))
    return out


def main(path):
    failures = checked = 0
    seen = set()
    supplier = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
    for index, mol in enumerate(supplier, 1):
        if mol is None:
            print(f"record {index}: RDKit cannot read it")
            failures += 1
            continue
        name = mol.GetProp("_Name")
        if mol.HasProp("ring bonds"):
            wanted = {int(a): int(c) for a, c in (w.split(":") for w in mol.GetProp("ring bonds").split())}
            found = ring_bond_queries(mol)
            checked += 1
            if found != wanted:
                print(f"record {index} {name}: ring-bond counts {found}, wanted {wanted}")
                failures += 1
            continue
        mol.UpdatePropertyCache(strict=False)
        Chem.AssignChiralTypesFromBondDirs(mol)
        if mol.GetNumConformers() and mol.GetConformer().Is3D():
            Chem.AssignStereochemistryFrom3D(mol)
        else:
            Chem.AssignStereochemistry(mol, cleanIt=True, force=True)
        for atom in mol.GetAtoms():
            parity = atom.GetIntProp("molParity") if atom.HasProp("molParity") else 0
            wanted = expected_parity(mol, atom)
            checked += 1
            ok = parity in (0, 3) if wanted is None else parity == wanted
            if (name, atom.GetIdx() + 1) in KNOWN:
                seen.add((name, atom.GetIdx() + 1))
                ok = not ok
            if not ok:
                print(f"record {index} {name}: atom {atom.GetIdx() + 1} {atom.GetSymbol()} degree {atom.GetDegree()} Hs {atom.GetTotalNumHs()} parity {parity}, RDKit's configuration gives {wanted}")
                failures += 1
    for name, atom in sorted(set(KNOWN) - seen):
        print(f"{name}: known difference at atom {atom} not met")
        failures += 1
    print(f"{checked} checked, {failures} failed")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
