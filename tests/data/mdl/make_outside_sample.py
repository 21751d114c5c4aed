#!/usr/bin/python3
# Writes outside_sample.sdf, the sample of the SD rewrite tests: molfiles drawn by hand for what peer
# toolkits write and the packaged test files rarely hold (atom lists, "NOT" lists, R-group atoms,
# superatom S-groups, atom maps and values, query atoms and bonds, dative bonds, upper-case symbols,
# coordinates and sizes beyond the V2000 columns, enhanced-stereo collections), in V2000 and V3000, then
# a few records of the SD files that rdkit-data ships (BSD licence; the data item "source" names the
# file). The molecules' coordinates come from RDKit's 2D layout. Run with Debian's python3:
#   /usr/bin/python3 make_outside_sample.py
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGED = [
    ('/usr/share/RDKit/Data/NCI/first_200.props.sdf', 8),
    ('/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf', 8),
    ('/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf', 4),
]


def laid_out(smiles):
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    return mol


class V2000:
    """A V2000 molfile as lines, edited by atom and bond number (from 1)."""

    def __init__(self, smiles, name):
        mol = laid_out(smiles)
        self.atoms = mol.GetNumAtoms()
        self.lines = Chem.MolToMolBlock(mol).split('\n')
        self.lines[0] = name
        self.properties = []
        while self.lines and self.lines[-1] == '':
            self.lines.pop()
        assert self.lines[-1] == 'M  END'
        self.lines.pop()
        self.properties = [line for line in self.lines[4 + self.atoms + self.bonds():] if line.startswith('M  ')]
        self.lines = self.lines[:4 + self.atoms + self.bonds()]

    def bonds(self):
        return int(self.lines[3][3:6])

    def symbol(self, atom, symbol):
        line = self.lines[3 + atom]
        self.lines[3 + atom] = line[:31] + symbol.ljust(3) + line[34:]

    def column(self, atom, offset, value):
        line = self.lines[3 + atom].ljust(69)
        self.lines[3 + atom] = line[:offset] + ('%3d' % value) + line[offset + 3:]

    def bond_type(self, bond, value):
        line = self.lines[3 + self.atoms + bond]
        self.lines[3 + self.atoms + bond] = line[:6] + ('%3d' % value) + line[9:]

    def counts(self, offset, value):
        line = self.lines[3]
        self.lines[3] = line[:offset] + ('%3d' % value) + line[offset + 3:]

    def text(self):
        return '\n'.join(self.lines + self.properties + ['M  END']) + '\n'


class V3000:
    """A V3000 molfile as logical atom and bond lines, edited by number (from 1)."""

    def __init__(self, smiles, name):
        mol = laid_out(smiles)
        lines = Chem.MolToV3KMolBlock(mol).split('\n')
        lines[0] = name
        self.head = lines[:4]
        self.atoms, self.bonds, self.tail = [], [], []
        block = None
        for line in lines[4:]:
            if line.startswith('M  V30 BEGIN '):
                block = line[13:]
            elif line.startswith('M  V30 END '):
                block = None
            elif block == 'ATOM':
                self.atoms.append(line[7:].split(' '))
            elif block == 'BOND':
                self.bonds.append(line[7:].split(' '))
        self.extra = []  # whole blocks after the bonds, as lines without "M  V30 "

    def symbol(self, atom, symbol):
        self.atoms[atom - 1][1] = symbol

    def atom_key(self, atom, key):
        self.atoms[atom - 1].append(key)

    def bond_type(self, bond, value):
        self.bonds[bond - 1][1] = str(value)

    def text(self):
        out = self.head + ['M  V30 BEGIN CTAB',
                           'M  V30 COUNTS %d %d %d 0 0' % (len(self.atoms), len(self.bonds),
                                                          sum(1 for line in self.extra if line.startswith('SG ')))]
        out.append('M  V30 BEGIN ATOM')
        out += ['M  V30 ' + ' '.join(atom) for atom in self.atoms]
        out.append('M  V30 END ATOM')
        if self.bonds:
            out.append('M  V30 BEGIN BOND')
            out += ['M  V30 ' + ' '.join(bond) for bond in self.bonds]
            out.append('M  V30 END BOND')
        for line in self.extra:
            out.append('M  V30 ' + (line[3:] if line.startswith('SG ') else line))
        out += ['M  V30 END CTAB', 'M  END']
        return '\n'.join(out) + '\n'


def v2000_cases():
    m = V2000('c1ccncc1', 'atom list')
    m.symbol(4, 'L')
    m.properties.append('M  ALS   4  2 F N   O   ')
    yield m
    m = V2000('c1ccccc1C', 'exclusion list')
    m.symbol(1, 'L')
    m.properties.append('M  ALS   1  2 T N   O   ')
    yield m
    m = V2000('C1CCOCC1', 'atom list block')
    m.symbol(4, 'L')
    m.counts(6, 1)
    m.lines.append('  4 F    2   7   8')
    yield m
    m = V2000('*c1ccc(*)cc1', 'R-group atoms')
    m.symbol(1, 'R#')
    m.symbol(6, 'R#')
    m.properties.append('M  RGP  2   1   1   6   2')
    yield m
    yield V2000('*CC(=O)O', 'dummy atom')
    m = V2000('CC(C)CC', 'any atom and heteroatom')
    m.symbol(1, 'A')
    m.symbol(5, 'Q')
    yield m
    m = V2000('OC(=O)c1ccccc1', 'superatom COOH')
    m.properties += ['M  STY  1   1 SUP', 'M  SAL   1  3   1   2   3', 'M  SBL   1  1   3',
                     'M  SMT   1 COOH']
    yield m
    m = V2000('COc1ccc(cc1)[N+](=O)[O-]', 'two superatoms')
    m.properties += ['M  STY  2   1 SUP   2 SUP', 'M  SAL   1  2   1   2', 'M  SBL   1  1   2',
                     'M  SMT   1 OMe', 'M  SAL   2  3   8   9  10', 'M  SBL   2  1   7', 'M  SMT   2 NO2']
    yield m
    m = V2000('CCO', 'atom maps')
    for atom, number in ((1, 3), (2, 1), (3, 2)):
        m.column(atom, 60, number)
    yield m
    m = V2000('CC(=O)O', 'atom values')
    m.properties.append('V    3 carbonyl oxygen')
    yield m
    m = V2000('[Ti+4].[Cl-].[Cl-].[Cl-].[Cl-]', 'large charge')
    yield m
    m = V2000('[CH2]C.[13CH4]', 'radical and isotope')
    yield m
    m = V2000('C1CCCCC1CC', 'query bonds')
    for bond, kind in ((1, 5), (2, 6), (3, 7), (7, 8)):
        m.bond_type(bond, kind)
    yield m
    m = V2000('COc1ccccc1', 'alias')
    m.properties.append('A    2\nOMe')
    yield m
    m = V2000('BrCCCl', 'upper-case symbols')
    m.symbol(1, 'BR')
    m.symbol(4, 'CL')
    yield m
    m = V2000('C1CCCCC1NC', 'atom queries')
    m.properties += ['M  RBC  1   1   2', 'M  SUB  1   2   2', 'M  UNS  1   3   1']
    yield m
    m = V2000('CCOCCOCC', 'polymer')
    m.properties += ['M  STY  1   1 SRU', 'M  SCN  1   1 HT ', 'M  SAL   1  3   3   4   5',
                     'M  SBL   1  2   2   5', 'M  SMT   1 n']
    yield m
    m = V2000('CCCC', 'link node')
    m.properties.append('M  LIN  1   2   4   1   3')
    yield m
    m = V2000('C[C@H](N)C(=O)O', 'wedge')
    yield m
    m = V2000('[2H]C(Cl)Cl', 'deuterium')
    m.symbol(1, 'D')
    yield m


def v3000_cases():
    m = V3000('c1ccccc1CO', 'quoted exclusion list')
    m.symbol(8, '"NOT [O,S]"')
    yield m
    m = V3000('C1CCOCC1', 'atom list')
    m.symbol(4, '[N,O,S]')
    yield m
    m = V3000('BrCCCl', 'upper-case symbols')
    m.symbol(1, 'BR')
    m.symbol(4, 'CL')
    yield m
    m = V3000('*c1ccc(*)cc1', 'R-group atoms')
    m.symbol(1, 'R#')
    m.atom_key(1, 'RGROUPS=(1 1)')
    m.symbol(6, 'R#')
    m.atom_key(6, 'RGROUPS=(1 2)')
    yield m
    m = V3000('NB', 'dative bond')
    m.bond_type(1, 9)
    yield m
    yield V3000('C[NH2]->[Cu]', 'dative bond to a metal')
    m = V3000('OC(=O)c1ccccc1', 'superatom COOH')
    m.extra += ['BEGIN SGROUP', 'SG 1 SUP 0 ATOMS=(3 1 2 3) XBONDS=(1 3) LABEL=COOH', 'END SGROUP']
    yield m
    m = V3000('CCO', 'atom maps')
    for atom, number in ((1, '3'), (2, '1'), (3, '2')):
        m.atoms[atom - 1][5] = number
    yield m
    m = V3000('C[C@H](O)[C@@H](C)N', 'enhanced stereo')
    m.extra += ['BEGIN COLLECTION', 'MDLV30/STEABS ATOMS=(1 2)', 'MDLV30/STERAC1 ATOMS=(1 4)', 'END COLLECTION']
    yield m
    m = V3000('CCCC', 'wide coordinates')
    m.atoms[3][2] = '123456.789000'
    yield m
    m = V3000('C' * 1100, 'many atoms')
    yield m
    yield V3000('*CC(=O)O', 'dummy atom')
    m = V3000('C1CCCCC1CC', 'query bonds')
    for bond, kind in ((1, 5), (2, 6), (3, 7), (7, 8)):
        m.bond_type(bond, kind)
    m.bonds[6].append('TOPO=2')
    yield m
    m = V3000('C1CCCCC1NC', 'atom queries')
    m.atom_key(7, 'HCOUNT=1')
    m.atom_key(1, 'RBCNT=2')
    m.atom_key(2, 'SUBST=2')
    m.atom_key(3, 'UNSAT=1')
    yield m
    m = V3000('CCCC', 'link node')
    m.extra.append('LINKNODE 1 4 2 2 1 2 3')
    yield m
    m = V3000('[CH2]C.[13CH4].[NH4+].[Fe+3]', 'charges, radicals, masses')
    yield m
    m = V3000('CC(C)CC', 'any atom and heteroatom')
    m.symbol(1, 'A')
    m.symbol(5, 'Q')
    yield m


def packaged():
    for path, count in PACKAGED:
        if not os.path.exists(path):
            continue
        supplier = Chem.SDMolSupplier(path, sanitize=False, removeHs=False)
        for index in range(count):
            text = supplier.GetItemText(index)
            body = text.rstrip('\n').rsplit('\n$$$$', 1)[0].rstrip('\n')
            # The data items end with an empty line; the one added follows it.
            yield body + ('\n' if body.endswith('M  END') else '\n\n'), os.path.basename(path)


def main():
    out = []
    for m in list(v2000_cases()) + list(v3000_cases()):
        out.append(m.text() + '> <source>\nhand-made\n\n$$$$\n')
    for text, source in packaged():
        out.append(text + '> <source>\n%s\n\n$$$$\n' % source)
    with open(os.path.join(HERE, 'outside_sample.sdf'), 'w') as f:
        f.write(''.join(out))
    print('%d records' % len(out))


main()
