#!/usr/bin/python3
"""The stereo descriptor validation set: SMILES with the descriptors that the sequence rules give them, by
area (one rule or descriptor kind each), beside RDKit's new labeller (rdCIPLabeler).

The expected labels are the rules' answers, worked out by hand for each case (the note says how); RDKit
is an oracle, not an authority: where it differs, the note says why the rules give what they give.

  cip_validation.py write tests/data/molecules/cip_validation.tsv
      writes the set: area, name, SMILES, expected labels, RDKit's labels, note (tab-separated), beside it the
      hindered biaryl in 3D and the aromatic rows of rule 1b as 2D molfiles of each Kekule form
  cip_validation.py agreement SET.tsv OURS.tsv
      OURS.tsv: name, our labels; prints per descriptor kind how many expected labels ours and RDKit's
      labeller (run now) give, and how many molecules each gets wholly right

Labels: "i:X" for atom i (SMILES order), "i-j:X" for the double bond between atoms i and j; blank separated.
Run with Debian's python3 (python3-rdkit).
"""
import random
import re
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import rdCIPLabeler

RDLogger.DisableLog("rdApp.*")


def allene(first_higher_near, first_higher_far, mark):
    """M or P of an allene written X(a)(b)=[C@]=C(c)d, from the meaning of the mark: looking from a, the
    ligands b, c, d run anticlockwise for @. Placed on the z axis with a, b in the xz plane and c, d in the
    yz plane, @ puts c on +y; the helicity is the turn from the higher near ligand to the higher far one,
    clockwise (P) when their projections (x of the near one, y of the far one) have the same sign."""
    near_x = 1 if first_higher_near else -1
    far_y = 1 if first_higher_far else -1
    clockwise = near_x * far_y > 0
    return "P" if clockwise == (mark == "@") else "M"


def chf_chain(units, seed):
    """A chain CH3-(CHF)n-CH3 with random configurations: every centre is R or S, decided by which end of
    the chain lies nearer (rule 1a, far beyond the first growth depth)."""
    rng = random.Random(seed)
    return "C" + "".join(rng.choice(("[C@H](F)", "[C@@H](F)")) for _ in range(units)) + "C"


def chf_chain_labels(smiles):
    """The rule 1a answer for a CHF chain of an even number of centres: seen from a centre, the branch toward
    the farther chain end ranks higher (at the sphere where the nearer end's methyl shows its hydrogens)."""
    tags = re.findall(r"\[C(@@?)H\]", smiles)
    n = len(tags)
    labels = []
    for k, tag in enumerate(tags):
        left, right = k + 1, n - k  # bonds to each methyl
        if left == right:
            continue
        atom = 1 + 2 * k
        # SMILES neighbour order: left chain, H, F, right chain; ranks F 1, farther branch 2, nearer 3, H 4.
        # With the right end farther the order reads (3, 4, 1, 2), an even permutation of the ranks, and @ on
        # an even permutation is S (F[C@H](Cl)Br, ranks (3, 4, 2, 1), odd, is R); the left end farther gives
        # (2, 4, 1, 3), odd.
        r = "S" if tag == "@" else "R"
        if left > right:
            r = "R" if r == "S" else "S"
        labels.append(f"{atom}:{r}")
    return " ".join(labels)


# (area, name, SMILES, expected labels, note)
CASES = [
    ("rule 1a", "(R)-bromochlorofluoromethane", "F[C@H](Cl)Br", "1:R", "Br > Cl > F > H"),
    ("rule 1a", "L-alanine", "N[C@@H](C)C(=O)O", "1:S", "N > COOH > CH3 > H"),
    ("rule 1a", "3-methylpent-1-yne", "C[C@H](CC)C#C", "1:R", "ethynyl (C,C,C) > ethyl (C,H,H)"),
    ("rule 1a", "3,4-dimethylpent-1-ene", "C[C@@H](C=C)C(C)C", "1:R",
     "isopropyl > vinyl: the vinyl's duplicate carbon carries phantoms, the isopropyl's methyls hydrogens"),
    ("rule 1a", "L-cysteine", "N[C@@H](CS)C(=O)O", "1:R", "CH2SH > COOH at the first sphere that differs (S)"),
    ("rule 1a", "D-glucose", "O=C[C@H](O)[C@@H](O)[C@H](O)[C@H](O)CO", "2:R 4:S 6:R 8:R", "open chain"),
    ("rule 1a", "L-alanyl-L-alanine", "C[C@H](N)C(=O)N[C@@H](C)C(=O)O", "1:S 6:S", "two amino-acid centres"),
    ("rule 1a", "(1R,2R)-2-methylcyclohexanol", "C[C@@H]1CCCC[C@H]1O", "1:R 6:R", "ring branches by rule 1a"),
    ("rule 1a", "chain of 40 CHF centres", chf_chain(40, 29), None,
     "each centre: the branch toward the farther chain end ranks higher, decided beyond depth 15"),
    ("rule 1a", "chain of 100 CHF centres", chf_chain(100, 30), None,
     "as for 40; the digraphs grow as deep as the chain"),
    ("rule 1b", "phenyl written aromatic", "C[C@@H](O)c1ccccc1", "1:R", "OH > phenyl > CH3 > H"),
    ("rule 1b", "phenyl written in Kekule form", "C[C@@H](O)C1=CC=CC=C1", "1:R",
     "the same molecule: ranked on the perceived ring, not the written bond orders"),
    ("rule 1b", "2-hydroxyphenyl, aromatic", "OC[C@H](O)c1ccccc1O", "2:R", "OH > CH2OH (O,H,H) > aryl (C,C,C) > H"),
    ("rule 1b", "2-hydroxyphenyl, one Kekule form", "OC[C@H](O)C1=C(O)C=CC=C1", "2:R", "as aromatic"),
    ("rule 1b", "2-hydroxyphenyl, the other Kekule form", "OC[C@H](O)C1=CC=CC=C1O", "2:R", "as aromatic"),
    ("rule 1b", "o-tolyl against o-ethylphenyl, aromatic", "C[C@H](c1ccccc1C)c1ccccc1CC", "1:R",
     "the rings tie until the ethyl's second carbon"),
    ("rule 1b", "o-tolyl against o-ethylphenyl, Kekule", "C[C@H](C1=CC=CC=C1C)C1=CC=CC=C1CC", "1:R", "as aromatic"),
    ("rule 1b", "2-pyridyl against 2-pyrrolyl, aromatic", "C[C@H](c1ccccn1)c1ccc[nH]1", "1:S",
     "a duplicate in an aromatic ring weighs the mean of the partners its atom can be double-bonded to: pyridyl "
     "C2 (N, C) 6.5, pyrrolyl C2 only C 6, as the NH takes no double bond: pyridyl > pyrrolyl"),
    ("rule 1b", "2-pyridyl against 2-pyrrolyl, one Kekule form", "C[C@H](C1=CC=CC=N1)C1=CC=CN1", "1:S", "as aromatic"),
    ("rule 1b", "2-pyridyl against 2-pyrrolyl, the other Kekule form", "C[C@H](C1=NC=CC=C1)C1=CC=CN1", "1:S",
     "as aromatic"),
    ("rule 1b", "2-hydroxyphenyl against 3-furyl, aromatic", "C[C@H](c1ccccc1O)c1ccoc1", "1:S",
     "furan's O takes no double bond, so C2=C3 and C4=C5 are fixed: the furyl's C2 holds (O, C, H) against the "
     "hydroxyphenyl's (O, C, C)"),
    ("rule 1b", "2-hydroxyphenyl against 3-furyl, Kekule", "C[C@H](C1=C(O)C=CC=C1)C1=COC=C1", "1:S", "as aromatic"),
    ("rule 1b", "2-pyridyl against imidazol-4-yl, aromatic", "C[C@H](c1ccccn1)c1c[nH]cn1", "1:S",
     "imidazole's C4=C5 is double in its only Kekule form: C4 duplicates C (6) against the pyridyl's 6.5"),
    ("rule 1b", "2-pyridyl against imidazol-4-yl, Kekule", "C[C@H](C1=NC=CC=C1)C1=CNC=N1", "1:S", "as aromatic"),
    ("rule 1b", "2-quinolyl against 2-pyrrolyl, aromatic", "C[C@H](c1ccc2ccccc2n1)c1ccc[nH]1", "1:S",
     "as for pyridyl: quinolyl C2 6.5, pyrrolyl C2 6"),
    ("rule 2", "ethane-1,1-diol-16O", "C[C@H](O)[16OH]", "1:S",
     "an oxygen of unspecified mass weighs 15.9994 (natural composition), 16O only 15.9949: OH > 16OH"),
    ("rule 2", "ethane-1,1-diol-18O", "C[C@H](O)[18OH]", "1:R", "18O (17.9992) > O (15.9994)"),
    ("rule 2", "(S)-ethanol-1-d", "[2H][C@@H](C)O", "1:S", "D > H"),
    ("rule 2", "propan-2-ol-1-13C", "C[C@H]([13CH3])O", "1:R", "13CH3 > CH3"),
    ("rule 2", "propan-2-ol-1-12C", "C[C@H]([12CH3])O", "1:S", "12C (12.0000) < C (12.0107): 12CH3 < CH3"),
    ("rule 2", "(Z)-ethene-1-d-2-1H", "[2H]/C=C/[1H]", "1-2:Z",
     "1H (1.0078) < H of natural composition (1.0079) beside it; D > H: the higher ligands are cis"),
    ("rule 2", "(Z)-1-fluoroethene-2-1H", "F/C=C/[1H]", "1-2:Z", "the implicit H outranks the 1H atom"),
    ("rule 2", "bis(2-13C-phenyl)methanol", "O[C@@H](c1cccc[13cH]1)c1[13cH]cccc1", "",
     "two identical ligands, the 13C written on either side of its ring: no centre"),
    ("rule 2", "bis(2-13C-phenyl)methanol, Kekule", "O[C@@H](C1=CC=CC=[13CH]1)C1=[13CH]C=CC=C1", "",
     "the same in a Kekule form that puts the 13C at a double bond on one side only"),
    ("rule 2", "(2-13C-phenyl)(3-13C-phenyl)methanol", "O[C@@H](C1=CC=CC=[13CH]1)C1=C[13CH]=CC=C1", "1:R",
     "the 2-13C ring meets its 13C one sphere nearer"),
    ("rule 3", "(3S,1E,4Z)-3-methylhexa-1,4-diene", "C[C@@H](/C=C/C)/C=C\\C", "1:S 2-3:E 5-6:Z", "Z > E"),
    ("rule 3", "(3R,1E,4Z)-hepta-1,4-dien-3-ol", "C/C=C/[C@@H](O)/C=C\\C", "1-2:E 3:R 5-6:Z", "Z > E"),
    ("E/Z", "(E)-but-2-ene", "C/C=C/C", "1-2:E", ""),
    ("E/Z", "(Z)-but-2-ene", "C/C=C\\C", "1-2:Z", ""),
    ("E/Z", "(E)-1-chloro-2-fluoroethene", "F/C=C/Cl", "1-2:E", ""),
    ("E/Z", "(Z)-3-chlorobut-2-en-2-ol", "C/C(Cl)=C(/O)C", "1-3:Z", "Cl and O on one side"),
    ("E/Z", "(E)-cyclooctene", "C1CC/C=C/CCC1", "3-4:E", "a ring of eight holds either configuration"),
    ("E/Z", "(Z)-cyclooctene", "C1CC/C=C\\CCC1", "3-4:Z", ""),
    ("E/Z", "diene with a tied end", "CC(/C=C/C)=C(/C)C", "2-3:E", "the tetrasubstituted bond has two methyls on one end"),
    ("E/Z", "(E)-1-bromo-4-chlorobutatriene", "Br\\C=C=C=C\\Cl", "2-3:E",
     "the marks at a chain's ends read as for one double bond between them; the label stands on the middle bond"),
    ("E/Z", "(Z)-1-bromo-4-chlorobutatriene", "Br/C=C=C=C\\Cl", "2-3:Z", ""),
    ("E/Z", "(E)-5-bromo-2-chloro-5-fluoropenta-2,3,4-triene", "C/C(Cl)=C=C=C(/F)Br", "3-4:E",
     "Cl > CH3 at one end, Br > F at the other: CH3 trans to F puts Cl trans to Br"),
    ("E/Z", "(E)-1-bromo-6-chlorohexapentaene", "Br\\C=C=C=C=C=C\\Cl", "3-4:E", "a chain of five"),
    ("rule 4/5", "(2R,3r,4S)-pentane-2,3,4-triol", "C[C@@H](O)[C@H](O)[C@H](C)O", "1:R 3:r 5:S", "R > S (rule 5): r"),
    ("rule 4/5", "(2R,3s,4S)-pentane-2,3,4-triol", "C[C@@H](O)[C@@H](O)[C@H](C)O", "1:R 3:s 5:S", ""),
    ("rule 4/5", "xylaric acid", "OC(=O)[C@H](O)[C@@H](O)[C@H](O)C(O)=O", "3:R 5:s 7:S", ""),
    ("rule 4/5", "ribaric acid", "OC(=O)[C@H](O)[C@H](O)[C@H](O)C(O)=O", "3:R 5:r 7:S", ""),
    ("rule 4/5", "cis-1,4-dimethylcyclohexane", "C[C@H]1CC[C@@H](C)CC1", "1:s 4:s",
     "each ring branch meets the other centre as R one way and S the other"),
    ("rule 4/5", "trans-1,4-dimethylcyclohexane", "C[C@H]1CC[C@H](C)CC1", "1:r 4:r", ""),
    ("rule 4/5", "trans-cyclobutane-1,3-diol", "O[C@H]1C[C@H](O)C1", "1:r 3:r", ""),
    ("rule 4/5", "cis-cyclobutane-1,3-diol", "O[C@H]1C[C@@H](O)C1", "1:s 3:s", ""),
    ("rule 4/5", "(2R,3r,4S)-3-methylpentane-2,4-diol", "C[C@@H]([C@@H](C)O)[C@H](C)O", "1:r 2:R 5:S", ""),
    ("rule 4/5", "(2S,4S)-3-methylpentane-2,4-diol", "C[C@@H]([C@H](C)O)[C@H](C)O", "2:S 5:S",
     "two S branches: the middle carbon is no centre"),
    ("rule 4/5", "(3S,4r,5R)-3,5-dimethylheptan-4-ol", "CC[C@H](C)[C@@H](O)[C@H](C)CC", "2:S 4:r 6:R", ""),
    ("rule 4/5", "branch with an r centre against one with an s centre", "F[C@H](C[C@H]([C@H](C)O)[C@@H](C)O)C[C@H]([C@@H](C)O)[C@H](C)O",
     "1:S 3:r 4:S 7:R 11:s 12:R 15:S",
     "the fluorinated carbon is told apart by r before s (rule 4c), which leaves it chiral: S, not s"),
    ("rule 4/5", "trans-3-methylcyclobutanol", "C[C@H]1C[C@H](O)C1", "1:r 3:r", "as for the diol"),
    ("rule 4/5", "cis-3-methylcyclobutanol", "C[C@H]1C[C@@H](O)C1", "1:s 3:s", ""),
    ("rule 4/5", "all-cis cyclohexane-1,3,5-triol", "O[C@H]1C[C@@H](O)C[C@@H](O)C1", "1:s 3:s 6:s",
     "each ring branch meets an R centre one way and an S centre the other"),
    ("rule 4/5", "cis,cis,trans-cyclohexane-1,3,5-triol", "O[C@H]1C[C@H](O)C[C@H](O)C1", "1:r",
     "only the odd carbinol carbon is stereogenic: inverting either of the other two gives the same isomer"),
    ("rule 4/5", "all-trans cyclohexanehexol", "O[C@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O",
     "1:r 2:r 4:r 6:r 8:r 10:r", "every centre lies on a mirror plane"),
    ("rule 4/5", "myo-inositol: two centres on its mirror plane",
     "O[C@@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O", "1:s 2:R 4:S 6:r 8:R 10:S",
     "the centres off the plane pair up as R and S; the two on it are told apart by R before S"),
    ("rule 4/5", "4-fluoroheptane-2,3,5,6-tetrol, like and unlike branches",
     "C[C@@H](O)[C@H](O)[C@H](F)[C@H](O)[C@@H](C)O", "1:R 3:S 5:S 7:R 9:R",
     "the branches' centre pairs are unlike (R,S) and like (R,R): like first (rule 4b), so C4 is chiral: S"),
    ("rule 4/5", "10b,10c-dihydropyrene, inner hydrogens as counts",
     "C1=C2[C@H]3C(C=CC4=CC=CC(=C1)[C@H]43)=CC=C2", "2:s 12:s",
     "each inner centre's two ring branches are mirror images, told apart by R before S at the other centre"),
    ("rule 4/5", "10b,10c-dihydropyrene, inner hydrogens as atoms",
     "C1=C2[C@@]3([H])C(=CC=C2)C=CC2=CC=CC(=C1)[C@@]32[H]", "2:s 16:s",
     "the same molecule in another Kekule form: a hydrogen atom ranks and perceives as the count does"),
    ("e/z", "(z)-double bond between R and S branches", "C/C=C(/[C@H](C)O)[C@@H](C)O", "1-2:z 3:S 6:R",
     "the end's ligands differ only by R before S: the bond is pseudo-asymmetric, lower case"),
    ("e/z", "(e)-double bond between R and S branches", "C/C=C(\\[C@H](C)O)[C@@H](C)O", "1-2:e 3:S 6:R", ""),
    ("M/P", "(P)-1-bromo-1-chloro-3-fluorobuta-1,2-diene", "ClC(Br)=[C@]=C(C)F", "3:" + allene(False, False, "@"),
     "Br > Cl near, F > CH3 far"),
    ("M/P", "(M)-1-bromo-1-chloro-3-fluorobuta-1,2-diene", "ClC(Br)=[C@@]=C(C)F", "3:" + allene(False, False, "@@"), ""),
    ("M/P", "(P)-2-chloro-4-methylhexa-2,3-diene", "CC(Cl)=[C@]=C(C)CC",
     "3:" + allene(False, False, "@"), "Cl > CH3 near, ethyl > methyl far"),
    ("M/P", "penta-2,3-diene, @", "C[CH]=[C@]=[CH]C", None,
     "mirror image of the @@ form: the two must differ (implicit hydrogens at both ends)"),
    ("M/P", "penta-2,3-diene, @@", "C[CH]=[C@@]=[CH]C", None, ""),
    ("M/P", "1,3-dichloropropadiene, hydrogens as counts", "ClC=[C@]=CCl", "2:" + allene(True, False, "@"),
     "each end's implicit hydrogen follows the atom the end is written after: Cl, H, then H, Cl"),
    ("M/P", "1,3-dichloropropadiene, hydrogens as atoms", "ClC([H])=[C@]=C([H])Cl",
     "3:" + allene(True, False, "@"), "the same order written out"),
    ("M/P", "1,3-dichloropropadiene, first end written first", "C(Cl)=[C@]=CCl", "2:" + allene(False, False, "@"),
     "nothing before the first end: its hydrogen comes first"),
    ("E/Z", "(Z)-2-furfurylidene-thiazolo[3,2-a]benzimidazol-3-one", "O=c1/c(=C/c2ccco2)/sc2nc3ccccc3n12",
     "2-3:Z", "direction marks between aromatic ring atoms configure the exocyclic C=C"),
    ("ring E/Z", "cycloheptene", "C1CCC=CCC1", "", "a ring under eight atoms has no E/Z"),
    ("ring E/Z", "1-methylcyclohexene", "CC1=CCCCC1", "", "substituted small ring: no E/Z"),
    ("ring E/Z", "tropolone", "O=c1cccccc1O", "", "seven-membered ring bonds are no stereo units"),
    ("ring E/Z", "3-methylpyrazol-5-one", "Cc1cc(=O)[nH][nH]1", "", ""),
    ("ring E/Z", "pyrimidin-4-one", "O=c1ccnc[nH]1", "", ""),
]


def labels_of(mol):
    rdCIPLabeler.AssignCIPLabels(mol)
    out = [f"{a.GetIdx()}:{a.GetProp('_CIPCode')}" for a in mol.GetAtoms() if a.HasProp("_CIPCode")]
    for b in mol.GetBonds():
        if b.HasProp("_CIPCode"):
            i, j = sorted((b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
            out.append(f"{i}-{j}:{b.GetProp('_CIPCode')}")
    return " ".join(sorted(out))


def rdkit_labels(smiles):
    mol = Chem.MolFromSmiles(smiles)
    return labels_of(mol) if mol is not None else "unread"


def expected_of(name, smiles, expected):
    if expected is not None:
        return " ".join(sorted(expected.split()))
    if "CHF" in name:
        return " ".join(sorted(chf_chain_labels(smiles).split()))
    return "mirror"  # a pair whose members must carry opposite labels


def biaryl_molfile(path):
    """6,6'-dinitrobiphenyl-2,2'-dicarboxylic acid in 3D (RDKit embedding, fixed seed), its helicity taken from
    the torsion between the higher ring neighbours of the axis atoms (those bearing the nitro groups): P when
    the near one turns clockwise onto the far one. The axis atom and the label make the molfile's title line."""
    import numpy as np
    from rdkit.Chem import AllChem
    mol = Chem.AddHs(Chem.MolFromSmiles("OC(=O)c1cccc([N+](=O)[O-])c1-c1c(C(=O)O)cccc1[N+](=O)[O-]"))
    AllChem.EmbedMolecule(mol, randomSeed=0xC1B)
    AllChem.MMFFOptimizeMolecule(mol)
    conf = mol.GetConformer()
    _, near, axis1, axis2, far, _ = mol.GetSubstructMatch(Chem.MolFromSmarts("[N+]c:c-c:c[N+]"))
    at = lambda i: np.array(conf.GetAtomPosition(i))
    axis = at(axis2) - at(axis1)
    axis /= np.linalg.norm(axis)
    flat = lambda v: v - np.dot(v, axis) * axis
    turn = np.dot(np.cross(flat(at(near) - at(axis1)), flat(at(far) - at(axis2))), axis)
    mol.SetProp("_Name", f"axis atom {axis1}: {'P' if turn > 0 else 'M'}")
    with open(path, "w") as out:
        out.write(Chem.MolToMolBlock(mol))


def kekule_forms(smiles):
    """Every Kekule form of the molecule's aromatic bonds, as Kekule-bonded copies in the SMILES atom order: the
    atoms that one form gives a double bond among them, matched in every way the aromatic bonds allow."""
    mol = Chem.MolFromSmiles(smiles)
    aromatic = [b.GetIdx() for b in mol.GetBonds() if b.GetIsAromatic()]
    base = Chem.Mol(mol)
    Chem.Kekulize(base, clearAromaticFlags=True)
    ends = lambda b: (base.GetBondWithIdx(b).GetBeginAtomIdx(), base.GetBondWithIdx(b).GetEndAtomIdx())
    need = sorted({a for b in aromatic if base.GetBondWithIdx(b).GetBondType() == Chem.BondType.DOUBLE
                   for a in ends(b)})
    matchings = []

    def extend(chosen, covered):
        free = [a for a in need if a not in covered]
        if not free:
            matchings.append(set(chosen))
            return
        for b in aromatic:
            if free[0] in ends(b):
                other = sum(ends(b)) - free[0]
                if other in need and other not in covered:
                    extend(chosen + [b], covered | {free[0], other})

    extend([], set())
    forms = []
    for doubles in matchings:
        form = Chem.RWMol(base)
        for b in aromatic:
            form.GetBondWithIdx(b).SetBondType(Chem.BondType.DOUBLE if b in doubles else Chem.BondType.SINGLE)
        form = form.GetMol()
        form.UpdatePropertyCache(strict=False)
        forms.append(form)
    return forms


def kekule_molfiles(path):
    """The aromatic rows of rule 1b as 2D molfiles, each Kekule form of the molecule once, wedged from its
    SMILES configuration (RDKit's layout); data items: the row's name, the form's number and the rules'
    labels, whose atom numbers are the SMILES order that the molfile keeps."""
    from rdkit.Chem import AllChem
    with open(path, "w") as out:
        for area, name, smiles, expected, _ in CASES:
            if area != "rule 1b" or ", aromatic" not in name:
                continue
            for number, form in enumerate(kekule_forms(smiles), 1):
                AllChem.Compute2DCoords(form)
                Chem.WedgeMolBonds(form, form.GetConformer())
                form.SetProp("_Name", name)
                block = Chem.MolToMolBlock(form, kekulize=False)
                out.write(block)
                for item, value in (("form", str(number)), ("labels", expected_of(name, smiles, expected)),
                                    ("rdkit", labels_of(Chem.MolFromMolBlock(block)))):
                    out.write(f">  <{item}>\n{value}\n\n")
                out.write("$$$$\n")


def write(path):
    biaryl_molfile(path.replace("cip_validation.tsv", "cip_biaryl_3d.mol"))
    kekule_molfiles(path.replace("cip_validation.tsv", "cip_kekule_forms.sdf"))
    with open(path, "w") as out:
        out.write("# The stereo descriptor validation set, written by tools/peers/cip_validation.py with RDKit "
                  f"{Chem.rdBase.rdkitVersion}: area, name, SMILES, the rules' labels, rdCIPLabeler's labels, note.\n")
        for area, name, smiles, expected, note in CASES:
            out.write("\t".join([area, name, smiles, expected_of(name, smiles, expected), rdkit_labels(smiles),
                                 note]) + "\n")


def kinds(labels):
    for label in labels.split():
        yield label.split(":")[1], label


def agreement(set_path, ours_path):
    ours = {}
    with open(ours_path) as f:
        for line in f:
            name, _, labels = line.rstrip("\n").partition("\t")
            ours[name] = set(labels.split())
    totals = {}
    whole = {"ours": 0, "RDKit": 0}
    molecules = 0
    with open(set_path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            area, name, smiles, expected, _, _ = line.rstrip("\n").split("\t")
            if expected == "mirror":
                continue
            molecules += 1
            want = set(expected.split())
            theirs = set(rdkit_labels(smiles).split())
            mine = ours.get(name, set())
            whole["ours"] += mine == want
            whole["RDKit"] += theirs == want
            for kind, label in kinds(expected):
                t = totals.setdefault(kind, [0, 0, 0])
                t[0] += 1
                t[1] += label in mine
                t[2] += label in theirs
            for side, got in (("ours", mine), ("RDKit", theirs)):
                for label in got - want:
                    t = totals.setdefault("extra", [0, 0, 0])
                    t[1 if side == "ours" else 2] += 1
    print(f"{'kind':<8}{'expected':>10}{'ours':>8}{'RDKit':>8}")
    for kind in sorted(totals, key=lambda k: (k == "extra", k)):
        expected, mine, theirs = totals[kind]
        print(f"{kind:<8}{expected:>10}{mine:>8}{theirs:>8}")
    print(f"molecules wholly right: ours {whole['ours']} of {molecules}, RDKit {whole['RDKit']} of {molecules}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "agreement":
        agreement(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
