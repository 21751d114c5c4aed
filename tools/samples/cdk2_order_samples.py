#!/usr/bin/python3
"""Writes three molecules of rdkit-data's cdk2.sdf as plain atom and bond tables (file coordinates, Kekule
bond orders), for the test of bond orders from 3D on models the control reads: a sulphonamide with a
benzothiazole (molecule 47), a pyrazole linked to a thiophene (16) and an imidazo[1,2-a]pyridine (22).

Run with Debian's python3 (python3-rdkit, rdkit-data): tools/samples/cdk2_order_samples.py tests/data
"""
import os
import sys

from rdkit import Chem

from atom_table import write_atom_table

CDK2 = "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"
SAMPLES = [47, 16, 22]

folder = sys.argv[1] if len(sys.argv) > 1 else "."
molecules = list(Chem.SDMolSupplier(CDK2, removeHs=False))
for number in SAMPLES:
    mol = Chem.Mol(molecules[number - 1])
    Chem.Kekulize(mol, clearAromaticFlags=True)
    with open(os.path.join(folder, "cdk2_%d.tsv" % number), "w") as out:
        write_atom_table(out, mol, "cdk2.sdf molecule %d (%s) %s; RDKit %s; coordinates of the file, in angstrom"
                         % (number, mol.GetProp("_Name"), Chem.MolToSmiles(Chem.RemoveHs(mol)),
                            Chem.rdBase.rdkitVersion))
