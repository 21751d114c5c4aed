#!/usr/bin/python3
"""Judges the Kekule forms the product writes for aromatic molecules beside RDKit: each molecule of a SMILES
set that RDKit finds aromatic is given as RDKit's aromatic canonical SMILES (every aromatic atom written in
lower case, so the product must find the single and double bonds itself) and written back as a molfile on
two roads:

  control  the control hosted by veranthhost opens the SMILES (Data with its MIME type) and gives a molfile
           (the chemistry core's bond-order solver, the model's import, the writers' core molecule);
  model    bin/convert3d --kekulize: the SMILES reader, the model's import keeping the coordinates, then the
           model's own Kekule pass orders the delocalised bonds again before the molfile is written.

Every molfile must hold Kekule bonds only (no aromatic or query bond type) and RDKit must read it to the
input's canonical SMILES (isomeric where the input gives stereo, with only the stereo it gives: a 3D
structure has some configuration at every centre and metal). Each miss is listed with its reason.

  check_kekule_molfiles.py --host VERANTHHOST --control LIBVERANTHCTL.so --convert3d CONVERT3D
                           [--smiles FILE] [--count N] [--stride S] [--roads control,model] [--minimum PERCENT]

The first --count rows of the set are taken (every --stride-th; VERANTH_FULL_PEER_SETS=1 takes every one).
Exits 1 when a road is below --minimum (99 by default), 77 when RDKit or the set is missing. Run with
Debian's python (python3-rdkit, rdkit-data).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    from rdkit import Chem
    from check_core_road import MIME, Figure, canonical, hosted_control, keep_input_stereo, run_host, split_gets
except ImportError:
    print("skipped: RDKit (Debian's python3-rdkit) is not installed")
    sys.exit(77)


def kekule_only(molfile):
    """None when every bond of the molfile's V2000 bond block is single, double or triple; else the reason."""
    lines = molfile.replace("\r\n", "\n").split("\n")
    if len(lines) < 4:
        return "no counts line"
    try:
        atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
    except ValueError:
        return "unreadable counts line"
    kinds = set()
    for line in lines[4 + atoms:4 + atoms + bonds]:
        kind = line[6:9].strip()
        if kind not in ("1", "2", "3"):
            kinds.add(kind)
    return "bond type %s written" % ",".join(sorted(kinds)) if kinds else None


def molfile_records(sd_text):
    """The molfiles of an SD text and each record's "convert3d" status, in order."""
    out = []
    for record in sd_text.split("$$$$\n"):
        if not record.strip():
            continue
        end = record.find("M  END")
        molfile = record[:end + len("M  END")] + "\n" if end >= 0 else ""
        status = ""
        marker = record.find("> <convert3d>\n")
        if marker >= 0:
            status = record[marker + len("> <convert3d>\n"):].split("\n", 1)[0]
        out.append((molfile, status))
    return out


def control_road(args, rows, work):
    env, page = hosted_control(args.host, args.control, work)
    ours = {}

    def steps_of(index, smiles):
        path = os.path.join(work, "m%d.smi" % index)
        with open(path, "w") as f:
            f.write(smiles + "\n")
        return ['Data("%s")=@%s' % (MIME["smiles"], path), 'GetData "%s"' % MIME["molfile"]]

    for start in range(0, len(rows), args.batch):
        batch = rows[start:start + args.batch]
        steps = [s for index, smiles in batch for s in steps_of(index, smiles)]
        stdout, _ = run_host(args.host, page, steps, env)
        values = split_gets(stdout)
        if len(values) == len(batch):
            ours.update({index: (v, "") for (index, _), v in zip(batch, values)})
            continue
        # A molecule failed: one host run each tells which and why.
        for index, smiles in batch:
            o, e = run_host(args.host, page, steps_of(index, smiles), env)
            v = split_gets(o)
            ours[index] = (v[0], "") if v else ("", e.strip() or "no output")
    return ours


def model_road(args, rows, work):
    path = os.path.join(work, "inputs.smi")
    with open(path, "w") as f:
        for index, smiles in rows:
            f.write("%s %d\n" % (smiles, index))
    done = subprocess.run([args.convert3d, "--kekulize", path], capture_output=True, text=True)
    records = molfile_records(done.stdout)
    ours = {}
    for k, (index, _) in enumerate(rows):
        if k >= len(records):
            ours[index] = ("", "convert3d gave no record (%s)" % done.stderr.strip()[-200:])
        else:
            molfile, status = records[k]
            ours[index] = (molfile, "" if status == "ok" else status)
    return ours


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host")
    ap.add_argument("--control")
    ap.add_argument("--convert3d")
    ap.add_argument("--smiles", default="/usr/share/RDKit/Data/NCI/first_5K.smi")
    ap.add_argument("--count", type=int, default=5000)
    ap.add_argument("--stride", type=int, default=1)
    ap.add_argument("--roads", default="control,model")
    ap.add_argument("--minimum", type=float, default=99.0)
    ap.add_argument("--batch", type=int, default=50)
    args = ap.parse_args()
    roads = [r for r in args.roads.split(",") if r]
    if not os.path.exists(args.smiles):
        print("skipped: %s is missing" % args.smiles)
        return 77
    if os.environ.get("VERANTH_FULL_PEER_SETS") == "1":
        args.stride = 1

    rows, expected = [], {}
    with open(args.smiles) as f:
        for n, line in enumerate(f):
            if n >= args.count:
                break
            words = line.split()
            if n % args.stride or not words:
                continue
            mol = Chem.MolFromSmiles(words[0])
            if mol is None or not any(a.GetIsAromatic() for a in mol.GetAtoms()):
                continue
            rows.append((n + 1, Chem.MolToSmiles(mol)))
            expected[n + 1] = mol

    work = tempfile.mkdtemp(prefix="veranth_kekule_")
    status = 0
    for road in roads:
        ours = control_road(args, rows, work) if road == "control" else model_road(args, rows, work)
        fig = Figure("%s road: Kekule molfiles read by RDKit to the input's canonical SMILES" % road)
        for index, smiles in rows:
            molfile, error = ours.get(index, ("", "not run"))
            if error:
                fig.add(False, index, "the product: " + error[:300])
                continue
            aromatic = kekule_only(molfile)
            if aromatic:
                fig.add(False, index, aromatic)
                continue
            mol = Chem.MolFromMolBlock(molfile)
            if mol is None:
                fig.add(False, index, "RDKit does not read the molfile written")
                continue
            # The stereo is compared where the input gives some; a 3D structure has a configuration at
            # every centre and around every metal, which RDKit then reads.
            stereo = any(c in smiles for c in "@/\\")
            a = canonical(keep_input_stereo(mol, expected[index]), stereo)
            b = canonical(expected[index], stereo)
            fig.add(a == b, index, "gives %s" % a)
        print(fig.line())
        for index, reason in fig.misses[:40]:
            print("    record %d (%s): %s" % (index, dict(rows)[index], reason))
        if len(fig.misses) > 40:
            print("    ... %d more" % (len(fig.misses) - 40))
        if fig.percent() < args.minimum:
            status = 1
    print("(each road must reach %.1f %%; %d aromatic molecules, every %d of the first %d)" %
          (args.minimum, len(rows), args.stride, args.count))
    shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
