#!/usr/bin/python3
# Checks an SD file written by the system against the SD file it was made from: RDKit reads every record
# of both, the canonical isomeric SMILES of each pair agree, the data items agree, and Open Babel reads
# every record of ours. Prints one line per disagreement; exits 1 when there is any.
import subprocess
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog('rdApp.*')
source_path, ours_path = sys.argv[1], sys.argv[2]


def unsplit(value):
    # A value line of exactly 200 characters continues on the next line (long values are written in
    # pieces of 200); RDKit keeps the pieces apart.
    if not isinstance(value, str):
        return value
    out = ''
    for line in value.split('\n'):
        out += line if len(out) and len(out.split('\n')[-1]) == 200 and not out.endswith('\n') else ('\n' if out else '') + line
    return out


source = list(Chem.SDMolSupplier(source_path))
ours = list(Chem.SDMolSupplier(ours_path))
problems = []
if len(source) != len(ours):
    problems.append('record counts %d and %d' % (len(source), len(ours)))
for index, (a, b) in enumerate(zip(source, ours)):
    if a is None:
        continue
    if b is None:
        problems.append('record %d: RDKit cannot read ours' % (index + 1))
        continue
    sa, sb = Chem.MolToSmiles(a), Chem.MolToSmiles(b)
    if sa != sb:
        problems.append('record %d: %s != %s' % (index + 1, sa, sb))
    if a.GetPropsAsDict() != {name: unsplit(value) for name, value in b.GetPropsAsDict().items()}:
        problems.append('record %d: data items differ' % (index + 1))
result = subprocess.run(['obabel', ours_path, '-isdf', '-osmi'], capture_output=True, text=True)
read = [line for line in result.stdout.splitlines() if line.strip()]
if len(read) != len(ours) or 'error' in result.stderr.lower():
    problems.append('Open Babel read %d of %d records: %s' % (len(read), len(ours), result.stderr.strip()))
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
