#!/usr/bin/python3
"""Judges the configuration of cumulenes with an odd number of cumulated double bonds in our SMILES and
molfiles beside RDKit.

RDKit keeps no configuration on a cumulene, so its reading is taken from the chain shortened to one
double bond: the marks at a chain's ends say what they would say about one double bond between those
ends, and shortening keeps every ligand of the ends. Our molfile is judged by its coordinates: RDKit reads
it, the chain's inner atoms are removed and its ends joined by a double bond at the places our file gives
them, and RDKit perceives that bond's configuration from those places.

  check_cumulenes.py ROWS.tsv   rows: given SMILES, our SMILES, path of our molfile

Prints one line per failure and a closing "N passed, M failed" line; exits 1 when anything failed.
Run with Debian's python3 (python3-rdkit).
"""
import re
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

# An end atom written as a plain "C", then an even number of inner atoms written the same way.
INNER = re.compile(r"=(?:C=C=)+")


def shortened(smiles):
    """RDKit's canonical SMILES of the text with each odd cumulated chain shortened to one double bond."""
    mol = Chem.MolFromSmiles(INNER.sub("=", smiles))
    return Chem.MolToSmiles(mol) if mol is not None else None


def shortened_molfile(path):
    """RDKit's canonical SMILES of our molfile with each odd chain's inner atoms removed and its ends
    joined where the file places them, the configuration perceived from those places."""
    mol = Chem.MolFromMolFile(path, removeHs=False)
    if mol is None:
        return None
    inner = [a.GetIdx() for a in mol.GetAtoms()
             if a.GetDegree() == 2 and all(b.GetBondType() == Chem.BondType.DOUBLE for b in a.GetBonds())]
    editable = Chem.RWMol(mol)
    seen = set()
    for start in inner:
        if start in seen:
            continue
        # Walk the chain from this inner atom to both ends.
        run, ends = {start}, []
        for first in mol.GetAtomWithIdx(start).GetNeighbors():
            previous, atom = start, first.GetIdx()
            while atom in inner and atom not in run:
                run.add(atom)
                nxt = [n.GetIdx() for n in mol.GetAtomWithIdx(atom).GetNeighbors() if n.GetIdx() != previous]
                previous, atom = atom, nxt[0]
            ends.append(atom)
        seen |= run
        if len(run) % 2 == 0 and len(ends) == 2 and ends[0] != ends[1]:
            editable.AddBond(ends[0], ends[1], Chem.BondType.DOUBLE)
    for atom in sorted(seen, reverse=True):
        editable.RemoveAtom(atom)
    out = editable.GetMol()
    Chem.SanitizeMol(out)
    Chem.AssignStereochemistryFrom3D(out)
    return Chem.MolToSmiles(Chem.RemoveHs(out))


def main():
    passed = failed = 0
    with open(sys.argv[1]) as rows:
        for line in rows:
            given, ours, molfile = line.rstrip("\n").split("\t")
            expected = shortened(given)
            for what, got in (("SMILES " + ours, shortened(ours)), ("molfile", shortened_molfile(molfile))):
                if got == expected and expected is not None:
                    passed += 1
                else:
                    failed += 1
                    print(f"{given}: our {what} reads {got}, RDKit reads the text as {expected}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
