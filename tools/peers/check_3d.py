#!/usr/bin/python3
"""Judges the control's 2D-to-3D conversion (bin/convert3d: the formats' readers, the model's import with
conversion and hydrogens, the model's core molecule, the molfile writer) against RDKit.

  check_3d.py --convert3d PATH [--data FOLDER] [--limit N] [--ids LIST] [--time-limit S] SET [SET...]

SETs: nci-smiles (rdkit-data's NCI first SMILES, no coordinates), nci-2d (the same as RDKit 2D molfiles),
pubchem (pubchem.200.sdf, 2D as shipped), cdk2-2d (cdk2.sdf as RDKit 2D depictions with wedges), drugs-2d
(the drug-like cdk2.sdf, bzr.sdf and egfr.sdf, 575 structures, the same way), stereo-2d
(tests/data/molecules/stereo_smiles.smi as RDKit 2D molfiles with wedges); --limit takes the first N of each,
--ids only the structures of the given numbers (as the notes print them: 681,1039-1040). --smiles PATH writes
the input molecules of the sets as SMILES (one a line, the stereo of the input) for bench_convert3d and stops.

For every set it prints:
  failures: no result, a non-finite coordinate, two atoms under 0.5 A, a bond 0.3 A off its MMFF-relaxed
    length, an output RDKit cannot read of an input it reads; time-outs; hydrogen counts that differ from
    RDKit's AddHs; the structures judged by nothing as RDKit reads neither their input nor our output;
  stereo: our CIP labels of the 3D result against those of the input (labels our analysis's time limit
    left undecided and centres the input leaves open, "serial:?" in convert3d's output, are counted apart, on
    the input and on the result);
    RDKit's labels of our output
    (AssignStereochemistryFrom3D, the new CIP labeler) against RDKit's of the input, wherever RDKit and we
    agree on the input (the disagreements are listed);
  geometry: the RMS change of bond lengths and angles when RDKit's MMFF94 minimises our output; the share
    of structures whose own report ("conversionResults") is clean;
  rings: the share of rings of six sp3 carbons that are chairs (torsions alternating, |t| 40-75), planar
    ones (all |t| < 20), and aromatic rings that are not flat (some |t| > 5; in rings of more than eight
    atoms |t| more than 5 from both 0 and 180);
  centres: the angles at two-bonded oxygens and sulphurs in no ring between heavy atoms (ethers, esters,
    thioethers, disulphides) and at saturated amine nitrogens, each against the same angle once MMFF94 has minimised our
    output (how many lie within 3 degrees, the mean and the worst difference); saturated amines whose three
    angles sum to more than 340 degrees (planar); linear centres (RDKit's sp atoms with two neighbours:
    nitriles' and alkynes' carbons, allenes', ketenes' and heterocumulenes' centres, azides' middle nitrogens)
    more than 5 degrees from straight; atom pairs closer than 0.9 A that no bond joins;
  double bonds: RDKit's E/Z of each stereo double bond of the input against the one it finds in our output;
  tetrahedral centres: at every sp3 atom of four neighbours, its largest angle and the smallest volume of three
    of its unit bond vectors (0.77 at a regular tetrahedron, 0 when flat); a centre with an angle over 116
    degrees where MMFF94's minimum from our output has that angle at 116 or less counts as flattened (the
    smallest volume and the widest angles are listed).
Exits 1 when any failure or time-out is found.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdCIPLabeler, rdMolTransforms
from rdkit.Chem.Draw import rdMolDraw2D  # noqa: F401  (wedging support is loaded with the drawing module)

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
NCI = "/usr/share/RDKit/Data/NCI/first_5K.smi"
PUBCHEM = "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf"
CDK2 = "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"
# rdkit-data's drug-like 3D sets: CDK2 and EGFR kinase ligands, benzodiazepine-receptor ligands.
DRUGS = [CDK2, "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf", "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf"]
STEREO = os.path.join(ROOT, "tests", "data", "molecules", "stereo_smiles.smi")


def smiles_lines(path, limit):
    out = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if words:
                out.append(words[0])
            if limit and len(out) >= limit:
                break
    return out


def depiction(mol):
    """An RDKit 2D molfile with wedges for the molecule's stereo centres."""
    mol = Chem.Mol(mol)
    AllChem.Compute2DCoords(mol)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    return Chem.MolToMolBlock(mol)


def id_list(text):
    """'681,1039-1040' to {681, 1039, 1040}."""
    out = set()
    for word in text.split(","):
        first, _, last = word.partition("-")
        out.update(range(int(first), int(last or first) + 1))
    return out


def inputs(name, limit):
    """(kind, records, rdkit input molecules): kind "smi" (text lines) or "sdf" (molfile blocks)."""
    if name == "nci-smiles":
        smiles = smiles_lines(NCI, limit)
        return "smi", smiles, [Chem.MolFromSmiles(s) for s in smiles]
    if name in ("nci-2d", "stereo-2d"):
        smiles = smiles_lines(NCI if name == "nci-2d" else STEREO, limit)
        mols = [Chem.MolFromSmiles(s) for s in smiles]
        mols = [m for m in mols if m is not None]
        return "sdf", [depiction(m) for m in mols], mols
    if name == "pubchem":
        mols = [m for m in Chem.SDMolSupplier(PUBCHEM) if m is not None][: limit or None]
        return "sdf", [Chem.MolToMolBlock(m) for m in mols], mols
    if name in ("cdk2-2d", "drugs-2d"):
        mols = [Chem.RemoveHs(m) for path in ([CDK2] if name == "cdk2-2d" else DRUGS)
                for m in Chem.SDMolSupplier(path, removeHs=False) if m is not None][: limit or None]
        for m in mols:
            Chem.AssignStereochemistryFrom3D(m)
        return "sdf", [depiction(m) for m in mols], mols
    raise SystemExit("unknown set " + name)


def run_convert3d(args, kind, records):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "input." + kind)
        with open(path, "w") as f:
            if kind == "smi":
                f.write("\n".join(records) + "\n")
            else:
                f.write("".join(r + "$$$$\n" for r in records))
        command = [args.convert3d, "--check", "--cip", path]
        if args.data:
            command[1:1] = ["--data", args.data]
        if args.time_limit:
            command[1:1] = ["--time-limit", str(args.time_limit)]
        result = subprocess.run(command, capture_output=True, text=True, timeout=3600)
        if result.returncode not in (0, 1):
            raise SystemExit("convert3d failed: " + result.stderr)
        out = os.path.join(folder, "output.sdf")
        with open(out, "w") as f:
            f.write(result.stdout)
        return [m for m in Chem.SDMolSupplier(out, removeHs=False, sanitize=False)]


def labels_of_rdkit(mol):
    mol = Chem.Mol(mol)
    rdCIPLabeler.AssignCIPLabels(mol)
    return {a.GetIdx() + 1: a.GetProp("_CIPCode") for a in mol.GetAtoms() if a.HasProp("_CIPCode")}


def stereo_label(bond):
    """'E' or 'Z' of a double bond with stereo (RDKit's CIP code, or its cis/trans mark), else None."""
    code = bond.GetPropsAsDict().get("_CIPCode")
    if code in ("E", "Z"):
        return code
    stereo = bond.GetStereo()
    if stereo in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOTRANS):
        return "E" if stereo == Chem.BondStereo.STEREOE else "trans"
    if stereo in (Chem.BondStereo.STEREOZ, Chem.BondStereo.STEREOCIS):
        return "Z" if stereo == Chem.BondStereo.STEREOZ else "cis"
    return None


def ours(text):
    """'serial:(R)' words to {serial: 'R'}, upper case for the comparison with RDKit; the serials of the
    'serial:?' words (centres left open, labels our analysis ran out of time for) apart."""
    out, undecided = {}, set()
    for word in (text or "").split():
        if ":" in word:
            serial, label = word.split(":", 1)
            if not serial.isdigit():
                continue
            if label == "?":
                undecided.add(int(serial))
            else:
                out[int(serial)] = label.strip("()").upper()
    return out, undecided


def torsions_of_ring(mol, ring):
    conf = mol.GetConformer()
    n = len(ring)
    return [rdMolTransforms.GetDihedralDeg(conf, ring[i], ring[(i + 1) % n], ring[(i + 2) % n], ring[(i + 3) % n])
            for i in range(n)]


def saturated_amine(atom):
    """A neutral nitrogen with three neighbours, none of them aromatic, sp2 or sp, in no ring of three."""
    if atom.GetSymbol() != "N" or atom.GetFormalCharge() != 0 or atom.GetDegree() != 3 or atom.GetIsAromatic():
        return False
    if atom.IsInRingSize(3):
        return False
    for n in atom.GetNeighbors():
        if n.GetAtomicNum() == 1:
            continue
        if n.GetIsAromatic() or n.GetHybridization() != Chem.HybridizationType.SP3:
            return False
        if n.GetSymbol() not in ("C", "N"):
            return False
    return True


def centre_kind(atom):
    """'ether', 'ester', 'thioether', 'disulfide', 'amine' or None for the centres whose angles are judged."""
    if saturated_amine(atom):
        return "amine"
    if atom.GetDegree() != 2 or atom.GetFormalCharge() != 0 or atom.GetIsAromatic() or atom.IsInRing():
        return None
    heavy = [n for n in atom.GetNeighbors() if n.GetAtomicNum() > 1]
    if len(heavy) != 2:
        return None
    if atom.GetSymbol() == "O":
        def acyl(n):
            return n.GetSymbol() == "C" and any(b.GetBondType() == Chem.BondType.DOUBLE and
                                                 b.GetOtherAtom(n).GetSymbol() in ("O", "S")
                                                 for b in n.GetBonds())
        if any(acyl(n) for n in heavy):
            return "ester"
        return "ether" if all(n.GetSymbol() == "C" for n in heavy) else None
    if atom.GetSymbol() == "S":
        if any(n.GetSymbol() == "S" for n in heavy):
            return "disulfide"
        return "thioether" if all(n.GetSymbol() == "C" for n in heavy) else None
    return None


def linear_centre(atom):
    return atom.GetDegree() == 2 and atom.GetHybridization() == Chem.HybridizationType.SP


def tetrahedral_volume(conf, centre, three):
    """The volume of the unit vectors from `centre` to three neighbours: 0.77 when regular, 0 when flat."""
    c = conf.GetAtomPosition(centre)
    u = []
    for k in three:
        v = conf.GetAtomPosition(k) - c
        u.append(v / v.Length())
    return abs(u[0].DotProduct(u[1].CrossProduct(u[2])))


def judge(name, args):
    kind, records, rdkit_inputs = inputs(name, args.limit)
    numbers = list(range(1, len(records) + 1))
    if args.ids:
        numbers = sorted(n for n in id_list(args.ids) if n <= len(records))
        records, rdkit_inputs = [records[n - 1] for n in numbers], [rdkit_inputs[n - 1] for n in numbers]
    results = run_convert3d(args, kind, records)
    figures = dict(structures=len(records), failures=0, unjudged=0, timeouts=0, hcounts=0, clean=0, reports=0,
                   chairs=0, six=0, planar=0, aromatic=0, bent=0, cip_ours=0, cip_ours_bad=0, cip_rdkit=0,
                   cip_rdkit_bad=0, cip_open_in=0, cip_open_out=0, cip_open_kept=0, amines=0, planar_amines=0, linear=0, bent_linear=0, close=0, ez=0,
                   ez_bad=0, sp3=0, flattened=0)
    flat_notes = []
    smallest_volume = (float("inf"), "")
    centre_diffs = {}
    bond_sq, bond_n, angle_sq, angle_n = 0.0, 0, 0.0, 0
    notes = []
    for number, reference, result in zip(numbers, rdkit_inputs, results):
        tag = "%s %d" % (name, number)
        status = result.GetProp("convert3d") if result is not None and result.HasProp("convert3d") else "no record"
        if status != "ok":
            figures["failures"] += 1
            if "ran out of time" in status:
                figures["timeouts"] += 1
            notes.append("%s: %s" % (tag, status))
            continue
        if result.HasProp("report"):
            figures["reports"] += 1
            report = result.GetProp("report")
            if "Error" not in report:
                figures["clean"] += 1
        try:
            result.UpdatePropertyCache(strict=False)
            Chem.SanitizeMol(result)
        except Exception as e:  # noqa: BLE001
            # Where RDKit cannot read the input either (a hexacoordinate antimonate, a ferrocene written
            # with five bonds a carbon), it is no judge of our output: counted apart, not as our failure.
            if reference is None:
                figures["unjudged"] += 1
                notes.append("%s: RDKit reads neither the input nor our output (%s)" % (tag, e))
            else:
                figures["failures"] += 1
                notes.append("%s: RDKit cannot read our output (%s)" % (tag, e))
            continue
        conf = result.GetConformer()
        points = [conf.GetAtomPosition(i) for i in range(result.GetNumAtoms())]
        if any(not all(map(math.isfinite, (p.x, p.y, p.z))) for p in points):
            figures["failures"] += 1
            notes.append("%s: a non-finite coordinate" % tag)
            continue
        close = [(i, j) for i in range(len(points)) for j in range(i) if (points[i] - points[j]).Length() < 0.5]
        if close:
            figures["failures"] += 1
            notes.append("%s: atoms %d and %d under 0.5 A" % (tag, close[0][0] + 1, close[0][1] + 1))
            continue
        if reference is not None and Chem.AddHs(reference).GetNumAtoms() != result.GetNumAtoms():
            figures["hcounts"] += 1
            notes.append("%s: %d atoms with hydrogens, RDKit's AddHs gives %d" %
                         (tag, result.GetNumAtoms(), Chem.AddHs(reference).GetNumAtoms()))
        # MMFF94 from our output: the change of bond lengths and angles.
        relaxed = Chem.Mol(result)
        try:
            relaxable = AllChem.MMFFHasAllMoleculeParams(relaxed)
            if relaxable:
                AllChem.MMFFOptimizeMolecule(relaxed, maxIters=2000)
        except Exception as e:  # noqa: BLE001
            figures["failures"] += 1
            notes.append("%s: RDKit cannot relax our output (%s)" % (tag, e))
            continue
        if relaxable:
            rconf = relaxed.GetConformer()
            worst, worst_bond = 0.0, None
            for b in result.GetBonds():
                i, j = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
                d = rdMolTransforms.GetBondLength(conf, i, j) - rdMolTransforms.GetBondLength(rconf, i, j)
                bond_sq += d * d
                bond_n += 1
                if abs(d) > worst:
                    worst, worst_bond = abs(d), b
            for atom in result.GetAtoms():
                nbrs = [n.GetIdx() for n in atom.GetNeighbors()]
                for x in range(len(nbrs)):
                    for y in range(x):
                        a = (rdMolTransforms.GetAngleDeg(conf, nbrs[x], atom.GetIdx(), nbrs[y]) -
                             rdMolTransforms.GetAngleDeg(rconf, nbrs[x], atom.GetIdx(), nbrs[y]))
                        angle_sq += a * a
                        angle_n += 1
            for atom in result.GetAtoms():
                kind = centre_kind(atom)
                if not kind:
                    continue
                nbrs = [n.GetIdx() for n in atom.GetNeighbors() if kind == "amine" or n.GetAtomicNum() > 1]
                for x in range(len(nbrs)):
                    for y in range(x):
                        if kind == "amine" and (result.GetAtomWithIdx(nbrs[x]).GetAtomicNum() == 1 or
                                                result.GetAtomWithIdx(nbrs[y]).GetAtomicNum() == 1):
                            continue
                        a = (rdMolTransforms.GetAngleDeg(conf, nbrs[x], atom.GetIdx(), nbrs[y]) -
                             rdMolTransforms.GetAngleDeg(rconf, nbrs[x], atom.GetIdx(), nbrs[y]))
                        centre_diffs.setdefault(kind, []).append((a, tag, atom.GetIdx() + 1))
            for atom in result.GetAtoms():
                if atom.GetHybridization() != Chem.HybridizationType.SP3 or atom.GetDegree() != 4:
                    continue
                figures["sp3"] += 1
                i = atom.GetIdx()
                nbrs = [n.GetIdx() for n in atom.GetNeighbors()]
                widest, widest_relaxed = 0.0, 0.0
                for x in range(4):
                    for y in range(x):
                        a = rdMolTransforms.GetAngleDeg(conf, nbrs[x], i, nbrs[y])
                        if a > widest:
                            widest = a
                            widest_relaxed = rdMolTransforms.GetAngleDeg(rconf, nbrs[x], i, nbrs[y])
                volume = min(tetrahedral_volume(conf, i, [nbrs[k] for k in range(4) if k != skip])
                             for skip in range(4))
                smallest_volume = min(smallest_volume, (volume, "%s atom %d" % (tag, i + 1)))
                if widest > 116.0 and widest_relaxed <= 116.0:
                    figures["flattened"] += 1
                    flat_notes.append((widest, "%s: sp3 %s%d flattened (widest angle %.1f, MMFF94 %.1f; volume "
                                       "%.2f)" % (tag, atom.GetSymbol(), i + 1, widest, widest_relaxed, volume)))
            if worst > 0.3:
                figures["failures"] += 1
                i, j = worst_bond.GetBeginAtomIdx(), worst_bond.GetEndAtomIdx()
                notes.append("%s: a bond %.2f A off its MMFF-relaxed length (%s%d-%s%d %.2f A, relaxed %.2f A)" %
                             (tag, worst, result.GetAtomWithIdx(i).GetSymbol(), i + 1,
                              result.GetAtomWithIdx(j).GetSymbol(), j + 1, rdMolTransforms.GetBondLength(conf, i, j),
                              rdMolTransforms.GetBondLength(rconf, i, j)))
        # Centres: planar amines, bent linear centres, atoms on atoms.
        for atom in result.GetAtoms():
            i = atom.GetIdx()
            nbrs = [n.GetIdx() for n in atom.GetNeighbors()]
            if saturated_amine(atom):
                figures["amines"] += 1
                total = sum(rdMolTransforms.GetAngleDeg(conf, nbrs[x], i, nbrs[y])
                            for x in range(3) for y in range(x))
                if total > 340:
                    figures["planar_amines"] += 1
                    notes.append("%s: amine N%d planar (angles sum to %.1f)" % (tag, i + 1, total))
            if linear_centre(atom):
                figures["linear"] += 1
                angle = rdMolTransforms.GetAngleDeg(conf, nbrs[0], i, nbrs[1])
                if angle < 175:
                    figures["bent_linear"] += 1
                    notes.append("%s: linear %s%d bent to %.1f" % (tag, atom.GetSymbol(), i + 1, angle))
        bonded = {(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in result.GetBonds()}
        for i in range(len(points)):
            for j in range(i):
                if (points[i] - points[j]).Length() < 0.9 and (i, j) not in bonded and (j, i) not in bonded:
                    figures["close"] += 1
                    notes.append("%s: atoms %d and %d %.2f A apart, unbonded" %
                                 (tag, j + 1, i + 1, (points[i] - points[j]).Length()))
        # Double bonds: RDKit's E/Z of the input against the one it finds in our output.
        if reference is not None:
            given = {}
            for b in reference.GetBonds():
                if b.GetStereo() in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ, Chem.BondStereo.STEREOCIS,
                                     Chem.BondStereo.STEREOTRANS):
                    given[(b.GetBeginAtomIdx(), b.GetEndAtomIdx())] = None
            if given:
                ref = Chem.Mol(reference)
                Chem.AssignStereochemistry(ref, cleanIt=True, force=True)
                ref_labels = {k: stereo_label(ref.GetBondBetweenAtoms(*k)) for k in given}
                built = Chem.RemoveHs(result, sanitize=False)
                Chem.SanitizeMol(built)
                Chem.AssignStereochemistryFrom3D(built)
                for k, label in ref_labels.items():
                    if label is None:
                        continue
                    b = built.GetBondBetweenAtoms(*k)
                    figures["ez"] += 1
                    if b is None or stereo_label(b) != label:
                        figures["ez_bad"] += 1
                        notes.append("%s: double bond %d-%d %s on the input, %s on our output" %
                                     (tag, k[0] + 1, k[1] + 1, label, stereo_label(b) if b is not None else None))
        # Rings.
        info = result.GetRingInfo()
        for ring in info.AtomRings():
            atoms = [result.GetAtomWithIdx(i) for i in ring]
            torsions = torsions_of_ring(result, ring)
            if all(a.GetIsAromatic() for a in atoms):
                figures["aromatic"] += 1
                # A flat ring of more than eight atoms (a porphyrin's sixteen-ring) also turns trans: 180 is flat.
                off = [abs(t) if len(ring) <= 8 else min(abs(t), 180 - abs(t)) for t in torsions]
                if max(off) > 5:
                    figures["bent"] += 1
                    notes.append("%s: aromatic ring %s not flat" % (tag, [i + 1 for i in ring]))
            elif len(ring) == 6 and all(a.GetSymbol() == "C" and a.GetHybridization() == Chem.HybridizationType.SP3
                                        for a in atoms):
                figures["six"] += 1
                alternating = all(torsions[i] * torsions[(i + 1) % 6] < 0 for i in range(6))
                if alternating and all(40 <= abs(t) <= 75 for t in torsions):
                    figures["chairs"] += 1
                if all(abs(t) < 20 for t in torsions):
                    figures["planar"] += 1
                    notes.append("%s: planar cyclohexane ring %s" % (tag, [i + 1 for i in ring]))
        # Stereo: ours before and after; RDKit's of the input and of our output where RDKit and we agree.
        (before, open_in), (after, open_out) = ours(result.GetProp("cip_in")), ours(result.GetProp("cip_out"))
        figures["cip_open_in"] += len(open_in)
        figures["cip_open_out"] += len(open_out)
        for serial, label in before.items():
            if serial in open_out:
                # Not known to have changed: the analysis of the result stopped before this centre.
                figures["cip_open_kept"] += 1
                notes.append("%s: our label of atom %d was %s, is left undecided" % (tag, serial, label))
                continue
            figures["cip_ours"] += 1
            if after.get(serial) != label:
                figures["cip_ours_bad"] += 1
                notes.append("%s: our label of atom %d was %s, is %s" % (tag, serial, label, after.get(serial)))
        if reference is not None:
            theirs_in = labels_of_rdkit(reference)
            heavy = Chem.Mol(result)
            Chem.AssignStereochemistryFrom3D(heavy)
            theirs_out = labels_of_rdkit(heavy)
            for serial, label in theirs_in.items():
                if serial in open_in:
                    notes.append("%s: on the input RDKit says %s at atom %d, we left it undecided" %
                                 (tag, label, serial))
                    continue
                if before.get(serial) != label.upper():
                    notes.append("%s: on the input RDKit says %s at atom %d, we say %s" %
                                 (tag, label, serial, before.get(serial)))
                    continue
                figures["cip_rdkit"] += 1
                if theirs_out.get(serial) != label:
                    figures["cip_rdkit_bad"] += 1
                    notes.append("%s: RDKit labels atom %d %s on the input, %s on our output" %
                                 (tag, serial, label, theirs_out.get(serial)))
    bond_rms = math.sqrt(bond_sq / bond_n) if bond_n else 0.0
    centres = []
    for kind in ("ether", "ester", "thioether", "disulfide", "amine"):
        diffs = centre_diffs.get(kind, [])
        if not diffs:
            continue
        within = sum(1 for d, _, _ in diffs if abs(d) <= 3.0)
        worst = max(diffs, key=lambda d: abs(d[0]))
        centres.append("%s %d/%d (mean %+.1f, worst %+.1f at %s atom %d)" %
                       (kind, within, len(diffs), sum(d for d, _, _ in diffs) / len(diffs), worst[0], worst[1],
                        worst[2]))
    angle_rms = math.sqrt(angle_sq / angle_n) if angle_n else 0.0
    print("== %s: %d structures" % (name, figures["structures"]))
    for note in notes[: args.notes]:
        print("  " + note)
    if len(notes) > args.notes:
        print("  ... %d more notes" % (len(notes) - args.notes))
    print("  failures %(failures)d, time-outs %(timeouts)d, hydrogen counts differing %(hcounts)d; "
          "unjudged (RDKit reads neither input nor output) %(unjudged)d" % figures)
    print("  our CIP labels kept %d of %d; RDKit's labels kept %d of %d" %
          (figures["cip_ours"] - figures["cip_ours_bad"], figures["cip_ours"],
           figures["cip_rdkit"] - figures["cip_rdkit_bad"], figures["cip_rdkit"]))
    print("  our CIP labels \"?\" (centres left open, or undecided by the time limit): %(cip_open_in)d on the "
          "inputs, %(cip_open_out)d on the results (%(cip_open_kept)d of them decided on the input)" % figures)
    print("  MMFF94 from our output: bonds %.3f A RMS, angles %.1f deg RMS; own report clean %d of %d" %
          (bond_rms, angle_rms, figures["clean"], figures["reports"]))
    print("  six-ring sp3 carbons: %d chairs of %d, %d planar; aromatic rings not flat %d of %d" %
          (figures["chairs"], figures["six"], figures["planar"], figures["bent"], figures["aromatic"]))
    print("  angles within 3 deg of MMFF94's: " + ("; ".join(centres) or "none judged"))
    print("  planar saturated amines %(planar_amines)d of %(amines)d; linear centres bent %(bent_linear)d of "
          "%(linear)d; unbonded pairs under 0.9 A %(close)d; double bonds kept %(ez_kept)d of %(ez)d" %
          dict(figures, ez_kept=figures["ez"] - figures["ez_bad"]))
    print("  sp3 centres flattened (an angle over 116 deg, MMFF94's at most 116) %d of %d; smallest volume %.2f "
          "(%s)" % (figures["flattened"], figures["sp3"], smallest_volume[0], smallest_volume[1]))
    for _, note in sorted(flat_notes, reverse=True)[: args.notes]:
        print("    " + note)
    return figures["failures"] == 0 and figures["timeouts"] == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--convert3d")
    parser.add_argument("--data")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--ids", help="only these structures, by number: 681,1039-1040")
    parser.add_argument("--time-limit", type=float, default=0.0)
    parser.add_argument("--notes", type=int, default=20, help="notes printed per set")
    parser.add_argument("--smiles", help="write the sets' input molecules here as SMILES and stop")
    parser.add_argument("sets", nargs="+")
    args = parser.parse_args()
    if args.smiles:
        with open(args.smiles, "w") as f:
            for name in args.sets:
                f.writelines(Chem.MolToSmiles(m) + "\n" for m in inputs(name, args.limit)[2] if m is not None)
        return
    if not args.convert3d:
        parser.error("--convert3d is needed to judge the sets")
    good = [judge(name, args) for name in args.sets]
    sys.exit(0 if all(good) else 1)


if __name__ == "__main__":
    main()
