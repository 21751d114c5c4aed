#!/usr/bin/python3
"""Judges the control's core road end to end beside RDKit and Open Babel: the control, hosted by veranthhost,
opens each SMILES of a set (by the Data property with its MIME type, and a sample also by a page's SRC), and
writes it back as a molfile (and as SD and CML when asked) and as InChI. RDKit reads every file written to
the input's canonical isomeric SMILES, Open Babel reads every file written, and the control's InChI must
equal Open Babel's of the input.

The sample a test runs is every tenth molecule; VERANTH_FULL_PEER_SETS=1 takes every one. Exits 77 when a
peer is missing.

  check_core_road.py --host VERANTHHOST --control LIBVERANTHCTL.so [--smiles FILE] [--count N] [--stride S]
                     [--src-every K] [--formats molfile,sdf,cml] [--require isomeric|constitution]
                     [--minimum PERCENT]

Figures are printed for the structure with its stereo ("isomeric") and without it ("constitution"); the
InChI likewise in full (the control's InChI leaves open what the input leaves open, as Open Babel's of the
input does) and without its stereo layers, and beside Open Babel's InChI of the molfile the control wrote
(a 3D file has a configuration at every centre, so that one is judged only on the stereo the input gives, as
the molfiles are). --require picks which figures must reach --minimum
(99 by default); each miss is listed with its reason. Exits 1 when a required figure is below the minimum.
Run with Debian's python (python3-rdkit) and openbabel installed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from rdkit import Chem, RDLogger
except ImportError:
    print("skipped: RDKit (Debian's python3-rdkit) is not installed")
    sys.exit(77)

RDLogger.DisableLog("rdApp.*")

CLASSID = "clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF"
MIME = {"molfile": "chemical/x-mdl-molfile", "sdf": "chemical/x-mdl-sdfile", "cml": "chemical/x-cml",
        "inchi": "chemical/x-inchi", "smiles": "chemical/x-daylight-smiles"}


def canonical(mol, stereo):
    if mol is None:
        return None
    mol = Chem.Mol(mol)
    if not stereo:
        Chem.RemoveStereochemistry(mol)
    try:
        return Chem.MolToSmiles(Chem.RemoveHs(mol), isomericSmiles=True)
    except Exception:
        return Chem.MolToSmiles(mol, isomericSmiles=True)


def keep_input_stereo(ours, expected):
    """Ours with the stereo the input leaves open taken off: a 3D structure has some configuration at every
    centre, and only what the input specifies must come back."""
    if ours is None or expected is None:
        return ours
    heavy = Chem.RemoveHs(ours)
    match = heavy.GetSubstructMatch(expected, useChirality=False)
    if not match:
        return heavy
    mol = Chem.RWMol(heavy)
    for atom in expected.GetAtoms():
        if atom.GetChiralTag() == Chem.ChiralType.CHI_UNSPECIFIED:
            mol.GetAtomWithIdx(match[atom.GetIdx()]).SetChiralTag(Chem.ChiralType.CHI_UNSPECIFIED)
    kept, dropped = set(), set()
    for bond in expected.GetBonds():
        if bond.GetBondType() != Chem.BondType.DOUBLE:
            continue
        b = mol.GetBondBetweenAtoms(match[bond.GetBeginAtomIdx()], match[bond.GetEndAtomIdx()])
        if b is None:
            continue
        if bond.GetStereo() == Chem.BondStereo.STEREONONE:
            b.SetStereo(Chem.BondStereo.STEREONONE)
            dropped.add(b.GetIdx())
        else:
            kept.add(b.GetIdx())
    # The directions RDKit gave the single bonds beside a configuration taken off would bring it back; those
    # beside one that is kept stay.
    def beside(index):
        b = mol.GetBondWithIdx(index)
        return {o.GetIdx() for a in (b.GetBeginAtom(), b.GetEndAtom()) for o in a.GetBonds()} - {index}
    keep_dirs = set().union(*[beside(i) for i in kept]) if kept else set()
    for index in dropped:
        for other in beside(index) - keep_dirs:
            mol.GetBondWithIdx(other).SetBondDir(Chem.BondDir.NONE)
    return mol.GetMol()


def read_written(form, text):
    if form == "molfile":
        return Chem.MolFromMolBlock(text)
    if form == "sdf":
        # The SD filter writes each molecule of the model as a record of its own: all of them together.
        supplier = Chem.SDMolSupplier()
        supplier.SetData(text)
        records = list(supplier)
        if not records or any(r is None for r in records):
            return None
        mol = records[0]
        for other in records[1:]:
            mol = Chem.CombineMols(mol, other)
        return mol
    if form == "cml":
        # RDKit has no CML reader: Open Babel turns the CML into SD records for it. The CML writer writes each
        # connected component (a salt's ions, say) as a molecule of its own: all of them together.
        out = subprocess.run(["obabel", "-icml", "-osdf"], input=text, capture_output=True, text=True)
        if not out.stdout.strip():
            return None
        return read_written("sdf", out.stdout)
    raise ValueError(form)


def without_stereo_layers(inchi):
    return "/".join(p for p in inchi.split("/") if not re.match(r"^[tmsb]", p) or p.startswith("InChI"))


def run_host(host, page, steps, env):
    done = subprocess.run([host, page] + steps, capture_output=True, text=True, env=env)
    return done.stdout, done.stderr


def hosted_control(host, control, work):
    """The environment in which the host finds the control registered in a registry of its own under `work`,
    and a page holding the control alone."""
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    os.makedirs(env["VERANTH_REGISTRY_DIR"])
    subprocess.run([host, "--register", control], check=True, capture_output=True, env=env)
    page = os.path.join(work, "blank.html")
    with open(page, "w") as f:
        f.write('<html><body><object classid="%s" width="320" height="240"></object></body></html>\n' % CLASSID)
    return env, page


def split_gets(stdout):
    """The values printed for the GetData steps, in order."""
    values, current = [], None
    for line in stdout.splitlines(keepends=True):
        match = re.match(r'^GetData "([^"]+)" = (.*)', line, re.S)
        if match:
            if current is not None:
                values.append(current)
            current = match.group(2)
        elif current is not None:
            current += line
    if current is not None:
        values.append(current)
    return [v[:-1] if v.endswith("\n") else v for v in values]


class Figure:
    def __init__(self, name):
        self.name, self.passed, self.misses = name, 0, []

    def add(self, ok, index, reason):
        if ok:
            self.passed += 1
        else:
            self.misses.append((index, reason))

    def percent(self):
        total = self.passed + len(self.misses)
        return 100.0 * self.passed / total if total else 100.0

    def line(self):
        return "%s: %d of %d (%.1f %%)" % (self.name, self.passed, self.passed + len(self.misses), self.percent())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--control", required=True)
    ap.add_argument("--smiles", default="/usr/share/RDKit/Data/NCI/first_5K.smi")
    ap.add_argument("--count", type=int, default=500)
    ap.add_argument("--stride", type=int, default=1)
    ap.add_argument("--src-every", type=int, default=25)
    ap.add_argument("--formats", default="molfile")
    ap.add_argument("--require", choices=["isomeric", "constitution"], default="isomeric")
    ap.add_argument("--minimum", type=float, default=99.0)
    ap.add_argument("--batch", type=int, default=50)
    args = ap.parse_args()
    forms = [f for f in args.formats.split(",") if f]
    if shutil.which("obabel") is None or not os.path.exists(args.smiles):
        print("skipped: Open Babel or %s is missing" % args.smiles)
        return 77
    if os.environ.get("VERANTH_FULL_PEER_SETS") == "1":
        args.stride = 1

    rows = []
    with open(args.smiles) as f:
        for n, line in enumerate(f):
            if n >= args.count:
                break
            if n % args.stride == 0 and line.split():
                rows.append((n + 1, line.split()[0]))

    work = tempfile.mkdtemp(prefix="veranth_core_road_")
    env, page = hosted_control(args.host, args.control, work)

    # Open Babel's InChI of every input, by index.
    inputs = os.path.join(work, "inputs.smi")
    with open(inputs, "w") as f:
        for index, smiles in rows:
            f.write("%s\t%d\n" % (smiles, index))
    peer = {}
    out = subprocess.run(["obabel", inputs, "-oinchi", "-xt"], capture_output=True, text=True)
    for line in out.stdout.splitlines():
        words = line.split()
        if len(words) == 2:
            peer[int(words[1])] = words[0]

    # Ours: each molecule put as Data, then every form read back, a batch of molecules per host run.
    wanted = forms + ["inchi"]
    ours = {}
    for start in range(0, len(rows), args.batch):
        batch = rows[start:start + args.batch]
        steps = []
        for index, smiles in batch:
            path = os.path.join(work, "m%d.smi" % index)
            with open(path, "w") as f:
                f.write(smiles + "\n")
            steps.append('Data("%s")=@%s' % (MIME["smiles"], path))
            steps += ['GetData "%s"' % MIME[w] for w in wanted]
        stdout, stderr = run_host(args.host, page, steps, env)
        values = split_gets(stdout)
        failed = stderr.strip()
        if len(values) != len(batch) * len(wanted):
            # A molecule failed: run the batch one molecule at a time to know which and why.
            for index, smiles in batch:
                one = ['Data("%s")=@%s' % (MIME["smiles"], os.path.join(work, "m%d.smi" % index))]
                one += ['GetData "%s"' % MIME[w] for w in wanted]
                o, e = run_host(args.host, page, one, env)
                v = split_gets(o)
                ours[index] = dict(zip(wanted, v)) if len(v) == len(wanted) else {"error": e.strip() or "no output"}
        else:
            for k, (index, smiles) in enumerate(batch):
                ours[index] = dict(zip(wanted, values[k * len(wanted):(k + 1) * len(wanted)]))
        del failed

    # A sample also opened by a page's SRC: it must give what the Data road gave.
    src = Figure("SRC road gives the Data road's molfile and InChI")
    for index, smiles in rows[::max(1, args.src_every)]:
        spage = os.path.join(work, "s%d.html" % index)
        with open(spage, "w") as f:
            f.write('<html><body><object classid="%s" width="320" height="240">\n<param name="SRC" value="m%d.smi">\n'
                    '</object></body></html>\n' % (CLASSID, index))
        o, e = run_host(args.host, spage, ['GetData "%s"' % MIME["inchi"]], env)
        v = split_gets(o)
        got = v[0] if v else "error: " + e.strip()
        src.add(got == ours.get(index, {}).get("inchi"), index, "SRC gave %s" % got[:200])

    figures = {}
    for form in forms:
        figures[form, True] = Figure("%s read by RDKit to the input's canonical isomeric SMILES" % form)
        figures[form, False] = Figure("%s read by RDKit to the input's canonical SMILES without stereo" % form)
    inchi_full = Figure("InChI equal to Open Babel's")
    inchi_flat = Figure("InChI equal to Open Babel's, stereo layers only where the input gives stereo")
    for index, smiles in rows:
        expected = Chem.MolFromSmiles(smiles)
        got = ours.get(index, {"error": "not run"})
        for form in forms:
            for stereo in (True, False):
                fig = figures[form, stereo]
                if "error" in got:
                    fig.add(False, index, "the control: " + got["error"][:300])
                    continue
                if expected is None:
                    fig.add(True, index, "")  # RDKit cannot read the input: nothing to compare
                    continue
                mol = read_written(form, got.get(form, ""))
                if mol is None:
                    fig.add(False, index, "RDKit does not read the %s written" % form)
                    continue
                a, b = canonical(keep_input_stereo(mol, expected), stereo), canonical(expected, stereo)
                fig.add(a == b, index, "%s gives %s, input %s" % (form, a, b))
        theirs = peer.get(index)
        mine = got.get("inchi", "")
        if "error" in got:
            inchi_full.add(False, index, "the control: " + got["error"][:300])
            inchi_flat.add(False, index, "the control: " + got["error"][:300])
        elif theirs is None:
            inchi_full.add(True, index, "")
            inchi_flat.add(True, index, "")
        else:
            inchi_full.add(mine == theirs, index, "ours %s, Open Babel %s" % (mine, theirs))
            given = any(c in smiles for c in "@/\\")
            inchi_flat.add(mine == theirs if given else without_stereo_layers(mine) == without_stereo_layers(theirs),
                           index, "ours %s, Open Babel %s" % (mine, theirs))

    # Open Babel reads every file the control wrote: the records of each form in one file, each record's title
    # line replaced by the molecule's index, so that one run tells which records it read (an SD save holds a
    # record per fragment, all of which must read); CML documents one run each.
    obabel_reads = {}
    for form in forms:
        fig = obabel_reads[form] = Figure("%s read by Open Babel" % form)
        written, records = {}, {}
        if form in ("molfile", "sdf"):
            path = os.path.join(work, "all_%s.sdf" % form)
            with open(path, "w") as f:
                for index, smiles in rows:
                    text = ours.get(index, {}).get(form)
                    if text is None:
                        continue
                    parts = [p for p in text.replace("\r\n", "\n").split("$$$$\n") if p.strip()]
                    records[index] = len(parts)
                    for part in parts:
                        f.write(str(index) + part[part.find("\n"):] + ("" if part.endswith("\n") else "\n") + "$$$$\n")
            out = subprocess.run(["obabel", "-isdf", path, "-osmi"], capture_output=True, text=True)
            for line in out.stdout.splitlines():
                words = line.split()
                if len(words) == 2 and words[1].isdigit():
                    written[int(words[1])] = written.get(int(words[1]), 0) + 1
        for index, smiles in rows:
            got = ours.get(index, {})
            if "error" in got:
                fig.add(False, index, "the control: " + got["error"][:300])
            elif form == "cml":
                path = os.path.join(work, "w%d.cml" % index)
                with open(path, "w") as f:
                    f.write(got.get(form, ""))
                out = subprocess.run(["obabel", "-icml", path, "-osmi"], capture_output=True, text=True)
                read = [line for line in out.stdout.splitlines() if line.split()]
                bad = re.search(r"error|0 molecules converted", out.stderr, re.I)
                fig.add(bool(read) and not bad, index, "Open Babel: " + (out.stderr.strip()[:300] or "nothing read"))
            else:
                fig.add(records.get(index, 0) > 0 and written.get(index, 0) == records[index], index,
                        "Open Babel read %d of the %d records" % (written.get(index, 0), records.get(index, 0)))

    # Open Babel's InChI of the molfiles the control wrote: the same structure, so the InChI must be the same.
    own = {}
    with_molfile = [i for i, _ in rows if "molfile" in ours.get(i, {})]
    if with_molfile:
        written = os.path.join(work, "ours.sdf")
        with open(written, "w") as f:
            for i in with_molfile:
                text = ours[i]["molfile"].replace("\r\n", "\n")
                f.write(str(i) + text[text.find("\n"):] + ("" if text.endswith("\n") else "\n") + "$$$$\n")
        out = subprocess.run(["obabel", "-isdf", written, "-oinchi", "-xt"], capture_output=True, text=True)
        for line in out.stdout.splitlines():
            words = line.split()
            if len(words) == 2 and words[1].isdigit():
                own[int(words[1])] = words[0]
    inchi_own = Figure("InChI equal to Open Babel's of the molfile the control wrote")
    for index, smiles in rows:
        got = ours.get(index, {})
        if "error" in got or index not in own:
            inchi_own.add("error" not in got and index not in own and False, index,
                          "the control: " + got.get("error", "Open Babel gave no InChI of our molfile")[:300])
        else:
            mine, theirs = got.get("inchi", ""), own[index]
            if not any(c in smiles for c in "@/\\"):
                mine, theirs = without_stereo_layers(mine), without_stereo_layers(theirs)
            inchi_own.add(mine == theirs, index, "ours %s, Open Babel %s" % (got.get("inchi"), own[index]))

    stereo = args.require == "isomeric"
    # Our InChI is written without hydrogen atoms, as the InChI filter asks: the configuration of a double bond
    # that only a hydrogen fixes (C=N-H) is then not in it, so the comparison with our own molfile is shown only.
    required = [figures[f, stereo] for f in forms] + [obabel_reads[f] for f in forms] + [inchi_full, inchi_flat, src]
    status = 0
    every = [figures[f, s] for f in forms for s in (True, False)] + [obabel_reads[f] for f in forms]
    every += [inchi_full, inchi_flat, inchi_own, src]
    for fig in every:
        mark = "*" if fig in required else " "
        print("%s %s" % (mark, fig.line()))
        for index, reason in fig.misses[:30]:
            print("    record %d (%s): %s" % (index, dict(rows).get(index, "?"), reason))
        if len(fig.misses) > 30:
            print("    ... %d more" % (len(fig.misses) - 30))
        if fig in required and fig.percent() < args.minimum:
            status = 1
    print("(* must reach %.1f %%; %d molecules, every %d of the first %d)" % (args.minimum, len(rows), args.stride,
                                                                              args.count))
    shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
