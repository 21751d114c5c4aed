#!/usr/bin/python3
"""Writes data/sources/ring-systems.sdf: the common ring systems whose 3D shapes become the control's ring
templates ("Ring Templates.bin", "Ring Template Index.bin", written from this file at build time).

    tools/forcefield/ring_systems.py            rewrite data/sources/ring-systems.sdf
    tools/forcefield/ring_systems.py --check    compare the file with what would be written (exit 1 on a difference)
    tools/forcefield/ring_systems.py --out FILE write FILE instead

Run it with Debian's python3 and its RDKit (python3-rdkit). The ring systems are listed by hand below, each
with its usual substituents where they fix its stereo (pyranoses, decalins, the steroid nucleus). For each
one RDKit embeds 30 conformers with ETKDGv3 from a fixed seed, relaxes them with MMFF94 and keeps the
heavy atoms of the lowest in energy. Each record's molfile is a 2D depiction with wedges, as a drawing of the molecule would come; the
data item "coordinates_3d" gives the relaxed 3D position of each atom of the molfile, in its order, one
"x y z" line per atom. The same RDKit gives the same bytes on every run.
"""
import argparse
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem, rdDepictor

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "data", "sources", "ring-systems.sdf"))
SEED = 20240611
# Conformers embedded per ring system; the one lowest in energy after relaxation is kept.
CONFORMERS = 30

# (name, SMILES). Chairs, envelopes, fused, bridged and spiro systems, saturated and aromatic heterocycles.
RING_SYSTEMS = [
    ("cyclopropane", "C1CC1"), ("cyclobutane", "C1CCC1"), ("cyclopentane", "C1CCCC1"),
    ("cyclohexane", "C1CCCCC1"), ("cycloheptane", "C1CCCCCC1"), ("cyclooctane", "C1CCCCCCC1"),
    ("cyclohexene", "C1=CCCCC1"), ("cyclopentene", "C1=CCCC1"), ("1,3-cyclohexadiene", "C1=CC=CCC1"),
    ("1,4-cyclohexadiene", "C1=CCC=CC1"), ("cyclohexanone", "O=C1CCCCC1"), ("cyclopentanone", "O=C1CCCC1"),
    ("oxirane", "C1CO1"), ("aziridine", "C1CN1"), ("oxetane", "C1COC1"), ("azetidine", "C1CNC1"),
    ("tetrahydrofuran", "C1CCOC1"), ("pyrrolidine", "C1CCNC1"), ("thiolane", "C1CCSC1"),
    ("1,3-dioxolane", "C1OCCO1"), ("imidazolidine", "C1CNCN1"), ("pyrazolidine", "C1CNNC1"),
    ("oxazolidine", "C1COCN1"), ("thiazolidine", "C1CSCN1"), ("2-pyrrolidinone", "O=C1CCCN1"),
    ("gamma-butyrolactone", "O=C1CCCO1"), ("succinimide", "O=C1CCC(=O)N1"), ("hydantoin", "O=C1CNC(=O)N1"),
    ("tetrahydropyran", "C1CCOCC1"), ("piperidine", "C1CCNCC1"), ("thiane", "C1CCSCC1"),
    ("morpholine", "C1COCCN1"), ("thiomorpholine", "C1CSCCN1"), ("piperazine", "C1CNCCN1"),
    ("1,4-dioxane", "C1COCCO1"), ("1,3-dioxane", "C1COCOC1"), ("2-piperidinone", "O=C1CCCCN1"),
    ("delta-valerolactone", "O=C1CCCCO1"), ("glutarimide", "O=C1CCCC(=O)N1"), ("azepane", "C1CCCNCC1"),
    ("caprolactam", "O=C1CCCCCN1"), ("1,4-diazepane", "C1CNCCNC1"),
    ("benzene", "c1ccccc1"), ("pyridine", "c1ccncc1"), ("pyrimidine", "c1cncnc1"), ("pyrazine", "c1cnccn1"),
    ("pyridazine", "c1ccnnc1"), ("1,3,5-triazine", "c1ncncn1"), ("furan", "c1ccoc1"), ("thiophene", "c1ccsc1"),
    ("pyrrole", "c1cc[nH]c1"), ("imidazole", "c1c[nH]cn1"), ("pyrazole", "c1cn[nH]c1"), ("oxazole", "c1cocn1"),
    ("thiazole", "c1cscn1"), ("isoxazole", "c1cnoc1"), ("1,2,4-triazole", "c1nc[nH]n1"),
    ("tetrazole", "c1nnn[nH]1"), ("2-pyridone", "O=c1cccc[nH]1"), ("uracil", "O=c1cc[nH]c(=O)[nH]1"),
    ("naphthalene", "c1ccc2ccccc2c1"), ("quinoline", "c1ccc2ncccc2c1"), ("isoquinoline", "c1ccc2cnccc2c1"),
    ("indole", "c1ccc2[nH]ccc2c1"), ("benzofuran", "c1ccc2occc2c1"), ("benzothiophene", "c1ccc2sccc2c1"),
    ("benzimidazole", "c1ccc2[nH]cnc2c1"), ("benzoxazole", "c1ccc2ocnc2c1"), ("benzothiazole", "c1ccc2scnc2c1"),
    ("purine", "c1ncc2[nH]cnc2n1"), ("quinazoline", "c1ccc2ncncc2c1"), ("anthracene", "c1ccc2cc3ccccc3cc2c1"),
    ("phenanthrene", "c1ccc2c(c1)ccc1ccccc12"), ("fluorene", "c1ccc2c(c1)Cc1ccccc1-2"),
    ("carbazole", "c1ccc2c(c1)[nH]c1ccccc12"), ("indane", "c1ccc2c(c1)CCC2"), ("indoline", "c1ccc2c(c1)CCN2"),
    ("tetralin", "c1ccc2c(c1)CCCC2"), ("1,2,3,4-tetrahydroquinoline", "c1ccc2c(c1)CCCN2"),
    ("1,2,3,4-tetrahydroisoquinoline", "c1ccc2c(c1)CCNC2"), ("chromane", "c1ccc2c(c1)CCCO2"),
    ("1,3-benzodioxole", "c1ccc2c(c1)OCO2"), ("1,4-benzodioxane", "c1ccc2c(c1)OCCO2"),
    ("coumarin", "O=c1ccc2ccccc2o1"), ("xanthene", "c1ccc2c(c1)Cc1ccccc1O2"),
    ("phenothiazine", "c1ccc2c(c1)Nc1ccccc1S2"), ("dibenzazepine", "c1ccc2c(c1)CCc1ccccc1N2"),
    ("trans-decalin", "C1CC[C@@H]2CCCC[C@H]2C1"), ("cis-decalin", "C1CC[C@H]2CCCC[C@H]2C1"),
    ("trans-hydrindane", "C1CC[C@@H]2CCC[C@H]2C1"), ("cis-hydrindane", "C1CC[C@H]2CCC[C@H]2C1"),
    ("bicyclo[1.1.0]butane", "C1C2CC12"), ("norbornane", "C1CC2CCC1C2"), ("norbornene", "C1=CC2CCC1C2"),
    ("bicyclo[2.2.2]octane", "C1CC2CCC1CC2"), ("adamantane", "C1C2CC3CC1CC(C2)C3"),
    ("quinuclidine", "C1CN2CCC1CC2"), ("DABCO", "C1CN2CCN1CC2"), ("tropane", "CN1[C@@H]2CC[C@H]1CCC2"),
    ("7-oxanorbornane", "C1CC2CCC1O2"), ("camphor", "CC1(C)[C@@H]2CC[C@@]1(C)C(=O)C2"),
    ("spiro[4.5]decane", "C1CCC2(CC1)CCCC2"), ("spiro[5.5]undecane", "C1CCC2(CC1)CCCCC2"),
    ("menthol", "CC(C)[C@@H]1CC[C@@H](C)C[C@H]1O"),
    ("beta-D-glucopyranose", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O"),
    ("alpha-D-glucopyranose", "OC[C@H]1O[C@H](O)[C@H](O)[C@@H](O)[C@@H]1O"),
    ("beta-D-galactopyranose", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@H]1O"),
    ("beta-D-mannopyranose", "OC[C@H]1O[C@@H](O)[C@@H](O)[C@@H](O)[C@@H]1O"),
    ("beta-D-ribofuranose", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H]1O"),
    ("2-deoxy-D-ribofuranose", "OC[C@H]1O[C@@H](O)C[C@@H]1O"),
    ("5alpha-androstane", "C[C@]12CCC[C@H]1[C@@H]1CC[C@H]3CCCC[C@]3(C)[C@H]1CC2"),
    ("androst-5-en-3-ol (cholesterol nucleus)", "C[C@]12CCC[C@H]1[C@@H]1CC=C3C[C@@H](O)CC[C@]3(C)[C@H]1CC2"),
    ("estrane nucleus", "C[C@]12CCC[C@H]1[C@@H]1CCc3cc(O)ccc3[C@H]1CC2"),
]


def depiction_and_conformer(smiles):
    mol = Chem.MolFromSmiles(smiles)
    if mol is None:
        raise ValueError("cannot read " + smiles)
    withH = Chem.AddHs(mol)
    params = AllChem.ETKDGv3()
    params.randomSeed = SEED
    conformers = list(AllChem.EmbedMultipleConfs(withH, CONFORMERS, params))
    if not conformers:
        raise ValueError("cannot embed " + smiles)
    # One conformer may end in a twist-boat or another local minimum: the lowest in MMFF94 energy is kept.
    results = AllChem.MMFFOptimizeMoleculeConfs(withH, maxIters=5000)
    best = min(range(len(results)), key=lambda k: (results[k][0] != 0, round(results[k][1], 6), k))
    conformer = withH.GetConformer(conformers[best])
    # AddHs appends the hydrogens: the heavy atoms keep their numbers.
    positions = [conformer.GetAtomPosition(i) for i in range(mol.GetNumAtoms())]
    cx = sum(p.x for p in positions) / len(positions)
    cy = sum(p.y for p in positions) / len(positions)
    cz = sum(p.z for p in positions) / len(positions)
    drawing = Chem.Mol(mol)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(drawing)
    Chem.Kekulize(drawing, clearAromaticFlags=True)
    Chem.WedgeMolBonds(drawing, drawing.GetConformer())
    lines = ["%.4f %.4f %.4f" % (p.x - cx, p.y - cy, p.z - cz) for p in positions]
    return drawing, lines


def write_text():
    out = []
    seen = set()
    for name, smiles in RING_SYSTEMS:
        if name in seen:
            raise ValueError("listed twice: " + name)
        seen.add(name)
        drawing, lines = depiction_and_conformer(smiles)
        drawing.SetProp("_Name", name)
        block = Chem.MolToMolBlock(drawing, kekulize=False)
        # The program line carries a date: a fixed one keeps the file the same on every run.
        head = block.split("\n")
        head[1] = "  RDKit          2D"
        out.append("\n".join(head))
        out.append("> <smiles>\n" + smiles + "\n\n")
        out.append("> <coordinates_3d>\n" + "\n".join(lines) + "\n\n")
        out.append("$$$$\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--out", default=OUT)
    args = parser.parse_args()
    text = write_text()
    if args.check:
        with open(args.out, encoding="utf-8") as f:
            if f.read() != text:
                print(args.out + " differs from what tools/forcefield/ring_systems.py writes", file=sys.stderr)
                return 1
        return 0
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("%d ring systems written to %s" % (len(RING_SYSTEMS), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
