#!/usr/bin/env python3
"""Writes the grown seeds of the fuzz targets: inputs ten to a hundred times the usual size (long chains,
many rings, deep branches, many records, long protein chains), so that a cost that grows faster than the
input shows as a time-out when the fuzzers start from them. Each target's .corpora file names its folder.

    tools/fuzz/grown_seeds.py [--check]

The seeds go to tests/data/fuzz/grown/<target>/; --check only says whether the files there are what this
script writes (exit 1 when not).
"""
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUT = ROOT / "tests" / "data" / "fuzz" / "grown"


def closure(k):
    return str(k) if k < 10 else "%%%02d" % k


def smiles_seeds():
    seeds = {}
    seeds["chain_2000.smi"] = "C" * 2000
    seeds["cyclohexyl_chain_300.smi"] = "C1CCCCC1" * 300
    seeds["phenyl_chain_300.smi"] = "c1ccccc1" * 300
    # A linear acene of 40 rings (naphthalene c1ccc2ccccc2c1, anthracene c1ccc2cc3ccccc3cc2c1, ...).
    rings = 40
    acene = "c1ccc2" + "".join("cc" + closure(k) for k in range(3, rings + 1)) + "cccc" + "c" + closure(rings)
    acene += "".join("cc" + closure(k) for k in range(rings - 1, 1, -1)) + "c1"
    seeds["acene_40.smi"] = acene
    seeds["branches_500.smi"] = "C(" * 500 + "C" + ")" * 500
    seeds["components_1000.smi"] = ".".join(["[Na+]", "[Cl-]"] * 500)
    seeds["dienes_300.smi"] = "F" + "/C=C" * 300 + "/F"
    # Ninety ring bonds open at once, each on an atom of its own, closed in reverse order.
    seeds["open_closures_90.smi"] = "".join("C" + closure(k) for k in range(10, 100)) + "C" + "".join(
        "C" + closure(k) for k in range(99, 9, -1))
    seeds["stereocentres_400.smi"] = "".join("[C@@H](F)" for _ in range(400)) + "Cl"
    return seeds


def v2000(atoms, bonds, name="grown"):
    lines = [name, "  grown_seeds.py", "", "%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds))]
    for symbol, x, y in atoms:
        lines.append("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (x, y, 0.0, symbol))
    for a, b, order in bonds:
        lines.append("%3d%3d%3d  0" % (a, b, order))
    lines.append("M  END")
    return "\n".join(lines) + "\n"


def zigzag(n):
    return [("C", 1.3 * i, 0.75 * (i % 2)) for i in range(n)], [(i, i + 1, 1) for i in range(1, n)]


def v3000(n):
    atoms, bonds = zigzag(n)
    lines = ["grown", "  grown_seeds.py", "", "  0  0  0     0  0            999 V3000", "M  V30 BEGIN CTAB",
             "M  V30 COUNTS %d %d 0 0 0" % (n, n - 1), "M  V30 BEGIN ATOM"]
    for i, (symbol, x, y) in enumerate(atoms, 1):
        lines.append("M  V30 %d %s %.4f %.4f 0 0" % (i, symbol, x, y))
    lines += ["M  V30 END ATOM", "M  V30 BEGIN BOND"]
    for i, (a, b, order) in enumerate(bonds, 1):
        lines.append("M  V30 %d %d %d %d" % (i, order, a, b))
    lines += ["M  V30 END BOND", "M  V30 END CTAB", "M  END"]
    return "\n".join(lines) + "\n"


def molfile_seeds():
    atoms, bonds = zigzag(999)
    return {"chain_999_v2000.mol": v2000(atoms, bonds), "chain_1500_v3000.mol": v3000(1500)}


ETHANOL = v2000([("C", 0.0, 0.0), ("C", 1.3, 0.75), ("O", 2.6, 0.0)], [(1, 2, 1), (2, 3, 1)], "ethanol")


def sd_seeds():
    records = "".join(ETHANOL + ">  <index>\n%d\n\n$$$$\n" % i for i in range(1, 97))
    atoms, bonds = zigzag(380)
    return {"ethanol_96.sdf": records, "chain_380.sdf": v2000(atoms, bonds) + "$$$$\n"}


BACKBONE = [(" N  ", "N", 0.0, 0.0), (" CA ", "C", 1.46, 0.0), (" C  ", "C", 2.0, 1.42), (" O  ", "O", 1.25, 2.38),
            (" CB ", "C", 2.0, -1.2)]


def chain_atoms(residues):
    """ALA residues along a zigzag: (serial, atom name, element, residue number, x, y, z)."""
    out, serial = [], 0
    for r in range(residues):
        for name, element, dx, dy in BACKBONE:
            serial += 1
            out.append((serial, name, element, r + 1, 3.8 * (r % 50) + dx, 7.0 * (r // 50) + dy, 0.0))
    return out


def pdb_seeds():
    lines = ["HEADER    GROWN SEED"]
    for serial, name, element, residue, x, y, z in chain_atoms(500):
        lines.append("ATOM  %5d %-4s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s" % (
            serial, name, residue, x, y, z, element))
    lines += ["TER", "END"]
    return {"alanines_500.pdb": "\n".join(lines) + "\n"}


def cif_seeds():
    lines = ["data_grown", "loop_"] + ["_atom_site." + c for c in (
        "group_PDB", "id", "type_symbol", "label_atom_id", "label_comp_id", "label_asym_id", "label_seq_id",
        "Cartn_x", "Cartn_y", "Cartn_z", "auth_seq_id", "auth_asym_id", "pdbx_PDB_model_num")]
    for serial, name, element, residue, x, y, z in chain_atoms(500):
        lines.append("ATOM %d %s %s ALA A %d %.3f %.3f %.3f %d A 1" % (serial, element, name.strip(), residue, x, y,
                                                                     z, residue))
    return {"alanines_500.cif": "\n".join(lines) + "\n"}


def maestro_seeds():
    atoms = chain_atoms(500)
    number = {"N": 7, "C": 6, "O": 8}
    text = ("{\n s_m_m2io_version\n :::\n 2.0.0\n}\nf_m_ct {\n :::\n m_atom[%d] {\n  # First column is atom index #\n"
            "  i_m_atomic_number\n  i_m_formal_charge\n  r_m_x_coord\n  r_m_y_coord\n  r_m_z_coord\n  s_m_chain_name\n"
            "  i_m_residue_number\n  s_m_insertion_code\n  s_m_pdb_residue_name\n  s_m_pdb_atom_name\n  :::\n" % len(atoms))
    for serial, name, element, residue, x, y, z in atoms:
        text += '  %d %d 0 %.3f %.3f %.3f A %d " " ALA "%s"\n' % (serial, number[element], x, y, z, residue, name)
    bonds = []
    for r in range(500):
        n = 5 * r + 1
        bonds += [(n, n + 1, 1), (n + 1, n + 2, 1), (n + 2, n + 3, 2), (n + 1, n + 4, 1)]
        if r:
            bonds.append((n - 3, n, 1))
    text += "  :::\n }\n m_bond[%d] {\n  # First column is bond index #\n  i_m_from\n  i_m_to\n  i_m_order\n  :::\n" % (
        len(bonds))
    for i, (a, b, order) in enumerate(bonds, 1):
        text += "  %d %d %d %d\n" % (i, a, b, order)
    return {"alanines_500.mae": text + "  :::\n }\n}\n"}


TARGETS = {
    "smiles_text": smiles_seeds,
    "mdl_molfile": molfile_seeds,
    "sd_filter": sd_seeds,
    "pdb_model": pdb_seeds,
    "mmcif_model": cif_seeds,
    "maestro_model": maestro_seeds,
}


def main():
    check = "--check" in sys.argv[1:]
    differ = []
    for target, make in TARGETS.items():
        folder = OUT / target
        for name, text in make().items():
            path = folder / name
            if check:
                if not path.exists() or path.read_text() != text:
                    differ.append(str(path.relative_to(ROOT)))
                continue
            folder.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    if differ:
        print("not as grown_seeds.py writes them:", *differ, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
