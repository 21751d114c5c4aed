#!/usr/bin/python3
"""Judges the control's SD filter beside RDKit: each set opens through veranthhost (a page whose SRC is the
file), is saved back with GetData "chemical/x-mdl-sdfile", and RDKit reads the input and the saved text; every
record must come back, in order, with a property dictionary equal to the input's and its title (or the MOLNAME
item's value, which names the record's group).

  check_sd_filter.py HOST LIBRARY [SET.sdf...]
      HOST is the veranthhost program, LIBRARY the control module (libveranthctl.so). Without sets, the
      three outside sets of Debian's rdkit-data: cdk2 (47 records), pubchem (200) and egfr (365).

The control registers in a scratch registry folder. Prints one line per set, at most 10 differences per set,
and a closing "N passed, M failed" line (records); exits 1 on any failure. Run with Debian's python3-rdkit.
"""
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

SETS = [
    "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf",
    "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
    "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf",
]
CLASSID = "clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF"
STEP = 'GetData "chemical/x-mdl-sdfile"'


def properties(text, as_saved=False):
    """Each record's data items and its title; `as_saved` gives the title a save writes: the MOLNAME item's
    value when there is one, else the record's own title, else "Unnamed"."""
    supplier = Chem.SDMolSupplier()
    supplier.SetData(text, sanitize=False, removeHs=False)
    records = []
    for mol in supplier:
        if mol is None:
            records.append(None)
            continue
        items = {k: str(v) for k, v in mol.GetPropsAsDict(False, False).items()}
        title = mol.GetProp("_Name") if mol.HasProp("_Name") else ""
        if as_saved:
            named = [v for k, v in items.items() if k.lower() == "molname" and v]
            title = named[0] if named else (title if title.strip() else "Unnamed")
        records.append(dict(items, _Name=title))
    return records


def save_through_control(host, folder, path):
    name = os.path.basename(path)
    with open(path, "rb") as source, open(os.path.join(folder, name), "wb") as copy:
        copy.write(source.read())
    page = os.path.join(folder, name + ".html")
    with open(page, "w") as out:
        out.write('<html><body><object classid="%s" width="320" height="240">\n'
                  '<param name="SRC" value="%s">\n</object></body></html>\n' % (CLASSID, name))
    env = dict(os.environ, VERANTH_REGISTRY_DIR=folder)
    run = subprocess.run([host, page, STEP], capture_output=True, env=env, timeout=1800)
    text = run.stdout.decode("latin-1")
    prefix = STEP + " = "
    at = text.find(prefix)
    return (text[at + len(prefix):] if at >= 0 else ""), run.stderr.decode("latin-1")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    host, library, sets = argv[1], argv[2], argv[3:] or SETS
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, VERANTH_REGISTRY_DIR=folder)
        subprocess.run([host, "--register", library], check=True, env=env, capture_output=True)
        for path in sets:
            with open(path, "rb") as f:
                source = f.read().decode("latin-1")
            saved, messages = save_through_control(host, folder, path)
            want, got = properties(source, as_saved=True), properties(saved)
            shown = 0
            good = 0
            for k, expected in enumerate(want):
                actual = got[k] if k < len(got) else "(missing)"
                if expected is not None and actual == expected:
                    good += 1
                    continue
                if shown < 10:
                    print("  %s record %d: %s\n    wanted %s" % (os.path.basename(path), k + 1, actual, expected))
                    shown += 1
            extra = max(0, len(got) - len(want))
            print("%s: %d of %d records with equal properties and titles%s%s" % (
                os.path.basename(path), good, len(want), ", %d extra" % extra if extra else "",
                ("; the control said: " + messages.strip()[:300]) if messages.strip() else ""))
            passed += good
            failed += len(want) - good + extra
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
