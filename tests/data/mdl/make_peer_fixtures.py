#!/usr/bin/python3
# Writes the peer fixtures of the molfile tests: SD files that RDKit and Open Babel write (V2000 and V3000)
# from molecules of the files rdkit-data ships and from a few drawn molecules with charges, isotopes,
# radicals, wedges, double-bond geometry and enhanced stereo, and beside each file what RDKit reads from
# it without changing anything (atoms, bonds with the file's bond type and stereo code, stereo groups,
# name and data items). Run with Debian's python3: /usr/bin/python3 make_peer_fixtures.py
import os
import re
import subprocess
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = '/usr/share/RDKit'
SOURCES = [
    (DATA + '/Data/NCI/first_200.props.sdf', 200),
    (DATA + '/Projects/DbCLI/testData/pubchem.200.sdf', 60),
    (DATA + '/Contrib/Fastcluster/testdata/cdk2.sdf', 20),
]
DRAWN = [
    ('charges', 'C[N+](C)(C)CC(=O)[O-]'),
    ('zwitterion', '[NH3+][C@@H](C)C([O-])=O'),
    ('dication', 'C[N+]1=CC=CC=C1.[Ca+2]'),
    ('isotopes', '[13CH3][2H].[18OH2]'),
    ('deuterobenzene', '[2H]c1ccccc1'),
    ('tritium', '[3H]C(Cl)(Br)I'),
    ('radical', '[CH3]'),
    ('carbene', '[CH2]'),
    ('alanine', 'C[C@H](N)C(=O)O'),
    ('threonine', 'C[C@@H](O)[C@H](N)C(=O)O'),
    ('glucose', 'OC[C@H]1OC(O)[C@H](O)[C@@H](O)[C@@H]1O'),
    ('trans-butene', 'C/C=C/C'),
    ('cis-butene', 'C/C=C\\C'),
    ('either-butene', 'CC=CC'),
    ('and-stereo', 'C[C@H](O)[C@@H](C)N |&1:1,3|'),
    ('or-stereo', 'C[C@H](O)[C@@H](C)N |o1:1,o2:3|'),
    ('abs-and', 'C[C@H](O)C[C@@H](C)N |a:1,&1:4|'),
    ('ammonium-chloride', '[NH4+].[Cl-]'),
    ('nitro', 'C[N+](=O)[O-]'),
    ('sulfoxide', 'C[S+]([O-])C'),
    ('phosphate', 'OP(=O)([O-])[O-].[Na+].[Na+]'),
    ('ferrocene-like', '[Fe+2].[cH-]1cccc1.[cH-]1cccc1'),
    ('azide', 'CN=[N+]=[N-]'),
    ('hexafluoro', 'F[P-](F)(F)(F)(F)F'),
    ('allene', 'C=C=C'),
    ('cyclohexanol', 'O[C@H]1CC[C@@H](C)CC1'),
    ('biphenyl', 'c1ccc(cc1)-c1ccccc1'),
    ('long-data', 'CCO'),
]


def drawn_molecules():
    for name, smiles in DRAWN:
        mol = Chem.MolFromSmiles(smiles)
        AllChem.Compute2DCoords(mol)
        mol.SetProp('_Name', name)
        if mol.HasProp('_CXSMILES_Data'):
            mol.ClearProp('_CXSMILES_Data')
        mol.SetProp('SMILES', smiles)
        mol.SetProp('kind', 'drawn')
        if name == 'long-data':
            mol.SetProp('long', 'x' * 150 + ' ' + 'y' * 150)
            mol.SetProp('two lines', 'first line\nsecond line')
            mol.SetProp('blanks', '  padded value  ')
        yield mol


def molecules():
    for path, count in SOURCES:
        supplier = Chem.SDMolSupplier(path, removeHs=False)
        taken = 0
        for mol in supplier:
            if mol is None:
                continue
            # Atoms that the reading tests do not cover (query atoms, R groups) stay out.
            if any(a.GetAtomicNum() == 0 for a in mol.GetAtoms()):
                continue
            yield mol
            taken += 1
            if taken == count:
                break
    yield from drawn_molecules()


def escape(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')


RAD_CODE = {0: 0, 1: 2, 2: 3}


def describe(path, out, stereo_known=True):
    """What RDKit reads from the file, as it stands (no sanitising, hydrogens kept). Without
    stereo_known the bond stereo codes are read from a copy without CFG attributes and written as -1."""
    if not stereo_known:
        with open(path) as source:
            text = re.sub(r' CFG=-?[0-9]+', '', source.read())
        path = path + '.tmp'
        with open(path, 'w') as copy:
            copy.write(text)
    supplier = Chem.SDMolSupplier(path, sanitize=False, removeHs=False, strictParsing=True)
    for index, mol in enumerate(supplier):
        if mol is None:
            sys.exit('RDKit cannot read record %d of %s' % (index + 1, path))
        out.write('M\t%d\t%s\t%d\t%d\n' % (index + 1, escape(mol.GetProp('_Name')), mol.GetNumAtoms(),
                                          mol.GetNumBonds()))
        for atom in mol.GetAtoms():
            out.write('A\t%s\t%d\t%d\t%d\n' % (atom.GetSymbol(), atom.GetFormalCharge(), atom.GetIsotope(),
                                              atom.GetNumRadicalElectrons()))
        for bond in mol.GetBonds():
            props = bond.GetPropsAsDict(True, True)
            stereo = props.get('_MolFileBondStereo', None)
            if stereo is None:
                stereo = {0: 0, 1: 1, 2: 4, 3: 6}.get(props.get('_MolFileBondCfg', 0), 0)
                if stereo == 4 and props.get('_MolFileBondType', 1) == 2:
                    stereo = 3
            out.write('B\t%d\t%d\t%d\t%d\n' % (bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1,
                                              props.get('_MolFileBondType', 0), stereo if stereo_known else -1))
        for group in mol.GetStereoGroups():
            kind = {Chem.StereoGroupType.STEREO_ABSOLUTE: 2, Chem.StereoGroupType.STEREO_OR: 3,
                    Chem.StereoGroupType.STEREO_AND: 4}[group.GetGroupType()]
            atoms = sorted(a.GetIdx() + 1 for a in group.GetAtoms())
            out.write('E\t%d\t%s\n' % (kind, ' '.join(map(str, atoms))))
        for name in mol.GetPropNames():
            out.write('D\t%s\t%s\n' % (escape(name), escape(mol.GetProp(name))))
    if not stereo_known:
        os.remove(path)


def main():
    mols = list(molecules())
    files = {}
    for name, v3000 in (('rdkit_v2000.sdf', False), ('rdkit_v3000.sdf', True)):
        path = os.path.join(HERE, name)
        writer = Chem.SDWriter(path)
        writer.SetForceV3000(v3000)
        for mol in mols:
            writer.write(mol)
        writer.close()
        files[name] = path
    # Open Babel's V3000 file is written from the 2D molecules only (3D ones get wedges at every centre).
    flat = os.path.join(HERE, 'flat.tmp.sdf')
    writer = Chem.SDWriter(flat)
    for mol in mols:
        if not mol.GetConformer().Is3D():
            writer.write(mol)
    writer.close()
    for name, source, extra in (('obabel_v2000.sdf', files['rdkit_v2000.sdf'], []),
                                ('obabel_v3000.sdf', flat, ['-x3'])):
        path = os.path.join(HERE, name)
        subprocess.run(['obabel', source, '-isdf', '-osdf', '-O', path] + extra, check=True,
                       stderr=subprocess.DEVNULL)
        files[name] = path
    os.remove(flat)
    # Open Babel 3.1's V3000 writer puts V2000 stereo codes into CFG (CFG=4 on double bonds, CFG=6):
    # the stereo codes of that file are not compared.
    for name, path in files.items():
        with open(path + '.expect.tsv', 'w') as out:
            describe(path, out, stereo_known=name != 'obabel_v3000.sdf')
    print('%d molecules' % len(mols))


main()
