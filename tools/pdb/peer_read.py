#!/usr/bin/python3
"""Reads a PDB file with gemmi, Open Babel and RDKit and prints what each reads of the first model, one line
per atom, sorted:

  <reader> <name> <residue> <chain> <number><insertion code> <Z> <x> <y> <z>

blanks as '_', a blank residue number as 0, coordinates with three decimals; then "gemmi models <count>". Used by the macromolecule
writer's test on what we write (tests/fileio/PDBReaderTest.cpp). Open Babel's reading is what it writes
back as PDB; RDKit keeps every alternate location (flavor 1) and makes no bonds (proximity bonding off).
"""
import subprocess
import sys

import gemmi
from rdkit import Chem

TABLE = Chem.GetPeriodicTable()


def coordinate(v):
    text = "%.3f" % v
    return "0.000" if text == "-0.000" else text


def row(reader, name, residue, chain, number, icode, z, x, y, zc):
    return "%s %s %s %s %d%s %d %s %s %s" % (reader, name.strip() or "_", residue.strip() or "_", chain.strip() or "_",
                                             number, icode.strip() or "_", z, coordinate(x), coordinate(y),
                                             coordinate(zc))


def main(path):
    rows = []
    st = gemmi.read_structure(path)
    for chain in st[0]:
        for res in chain:
            for atom in res:
                p = atom.pos
                rows.append(row("gemmi", atom.name, res.name, chain.name, res.seqid.num or 0, res.seqid.icode,
                                atom.element.atomic_number, p.x, p.y, p.z))
    mol = Chem.MolFromPDBFile(path, removeHs=False, sanitize=False, proximityBonding=False, flavor=1)
    if mol:
        conf = mol.GetConformer()
        for atom in mol.GetAtoms():
            info = atom.GetPDBResidueInfo()
            p = conf.GetAtomPosition(atom.GetIdx())
            rows.append(row("rdkit", info.GetName(), info.GetResidueName(), info.GetChainId(),
                            info.GetResidueNumber(), info.GetInsertionCode(), atom.GetAtomicNum(), p.x, p.y, p.z))
    out = subprocess.run(["obabel", "-ipdb", path, "-opdb", "-l", "1"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if not line.startswith(("ATOM  ", "HETATM")):
            continue
        symbol = line[76:78].strip().capitalize()
        rows.append(row("openbabel", line[12:16], line[17:20], line[21], int(line[22:26] or 0), line[26],
                        TABLE.GetAtomicNumber(symbol) if symbol else 0, float(line[30:38]), float(line[38:46]),
                        float(line[46:54])))
    sys.stdout.write("".join(r + "\n" for r in sorted(rows)))
    print("gemmi models %d" % len(st))


if __name__ == "__main__":
    main(sys.argv[1])
