#!/usr/bin/python3
"""Writes cyclohexanol_2d.mol, the flat drawing (RDKit's 2D coordinates) that the snapshot page opens by SRC:
a ring that the control must build in 3D before it shows it. Run with Debian's python3-rdkit."""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

molecule = Chem.MolFromSmiles("OC1CCCCC1")
AllChem.Compute2DCoords(molecule)
molecule.SetProp("_Name", "cyclohexanol")
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "cyclohexanol_2d.mol"), "w") as out:
    out.write(Chem.MolToMolBlock(molecule))
