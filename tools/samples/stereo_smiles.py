#!/usr/bin/python3
"""Writes isomeric SMILES of the stereo molecules in files that rdkit-data ships, for the SMILES round trip
of the format tests: every molecule with a specified tetrahedral centre or double bond, once as RDKit's
canonical isomeric SMILES and once in a random atom order (fixed seed).

Run with Debian's python3 (python3-rdkit, rdkit-data):
    tools/samples/stereo_smiles.py tests/data/molecules/stereo_smiles.smi

One line per text: the SMILES, a tab and a name (source file, record number, "canonical" or "random").
"""
import csv
import random
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

DATA = "/usr/share/RDKit"
SD_FILES = [
    "Projects/DbCLI/testData/pubchem.200.sdf",
    "Data/NCI/first_200.props.sdf",
    "Contrib/Fastcluster/testdata/cdk2.sdf",
    "Contrib/PBF/testData/egfr.sdf",
]
CSV_FILES = [
    ("Contrib/NIBRSubstructureFilters/examples/chembl24_structs_randomtestSample_100.csv", ["smiles"]),
    ("Contrib/NIBRSubstructureFilters/SubstructureFilter_HitTriaging_wPubChemExamples.csv",
     ["EX1", "EX2", "EX3", "EX4", "EX5"]),
]


def specified(mol):
    for atom in mol.GetAtoms():
        if atom.GetChiralTag() in (Chem.ChiralType.CHI_TETRAHEDRAL_CW, Chem.ChiralType.CHI_TETRAHEDRAL_CCW):
            return True
    return any(b.GetStereo() in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ,
                                 Chem.BondStereo.STEREOCIS, Chem.BondStereo.STEREOTRANS) for b in mol.GetBonds())


def molecules():
    for name in SD_FILES:
        for index, mol in enumerate(Chem.SDMolSupplier(f"{DATA}/{name}")):
            if mol is not None:
                if mol.GetConformer().Is3D():
                    Chem.AssignStereochemistryFrom3D(mol)
                yield f"{name}:{index + 1}", mol
    for name, columns in CSV_FILES:
        with open(f"{DATA}/{name}", newline="") as f:
            for index, row in enumerate(csv.DictReader(f)):
                for column in columns:
                    text = row.get(column) or ""
                    mol = Chem.MolFromSmiles(text) if "@" in text or "/" in text or "\\" in text else None
                    if mol is not None:
                        yield f"{name}:{index + 1}:{column}", mol


def main(out_path):
    random.seed(0x5EED)
    seen = set()
    with open(out_path, "w") as out:
        for name, mol in molecules():
            if mol.GetNumAtoms() > 120 or not specified(mol):
                continue
            canonical = Chem.MolToSmiles(mol)
            if canonical in seen:
                continue
            seen.add(canonical)
            order = list(range(mol.GetNumAtoms()))
            random.shuffle(order)
            shuffled = Chem.MolToSmiles(Chem.RenumberAtoms(mol, order), canonical=False)
            out.write(f"{canonical}\t{name} canonical\n{shuffled}\t{name} random\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
