#!/usr/bin/env python3
"""Writes tests/data/host/charged_ethanol.vrxml: ethanol in the control's XML model format (the form the
control writes for tests/data/host/ethanol.mol, given as the first argument) with RDKit's Gasteiger charges
as the atom property "Charge" of source "Gasteiger", the model coloured by that property on the five-stop
spectrum over -0.4 to 0.4.

    veranthhost tests/data/host/ethanol_src.html --save /tmp/ethanol.vrxml chemical/x-vrxml
    tools/samples/charged_ethanol.py /tmp/ethanol.vrxml > tests/data/host/charged_ethanol.vrxml
"""
import re
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

text = open(sys.argv[1], encoding="utf-8").read()
# The control writes ethanol's atoms as RDKit orders CCO with its hydrogens: C, C, O, then the hydrogens.
mol = Chem.AddHs(Chem.MolFromSmiles("CCO"))
AllChem.ComputeGasteigerCharges(mol)
charges = [a.GetDoubleProp("_GasteigerCharge") for a in mol.GetAtoms()]
symbols = re.findall(r'<atom\n id="(\d+)"\n atType="[^"]*"\n symbol="(\w+)"', text)
assert [s for _, s in symbols] == [a.GetSymbol() for a in mol.GetAtoms()], symbols
text = text.replace('colorByMode="ColorByElement"',
                    'colorByMode="ColorByAtomProp"\n colorByAtomPropName="Charge"\n colorByAtomPropSrc="Gasteiger"\n'
                    ' colorByAtomPropSpectraType="2"\n colorByAtomPropRangeLow="-0.4"\n colorByAtomPropRangeUp="0.4"')
props = '<atomprop\n id="100"\n name="Charge"\n source="Gasteiger"\n type="Double"\n>'
for n, ((atom, _), q) in enumerate(zip(symbols, charges)):
    props += '<prop\n id="%d"\n atom="%s"\n value="%.4f"\n/>' % (101 + n, atom, q)
props += '</atomprop>'
text = text.replace('</group></model>', '</group>' + props + '</model>')
sys.stdout.write(text)
