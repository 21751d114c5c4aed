"""The plain atom and bond table the table reader reads: atoms with charge and coordinates, bonds with
their Kekule orders, both numbered from 1."""


def write_atom_table(out, mol, header):
    conf = mol.GetConformer()
    out.write("# %s\n" % header)
    out.write("atoms %d\n" % mol.GetNumAtoms())
    for a in mol.GetAtoms():
        p = conf.GetAtomPosition(a.GetIdx())
        out.write("%d %s %d %.6f %.6f %.6f\n" % (a.GetIdx() + 1, a.GetSymbol(), a.GetFormalCharge(), p.x, p.y, p.z))
    out.write("bonds %d\n" % mol.GetNumBonds())
    for b in mol.GetBonds():
        out.write("%d %d %d\n" % (b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1, int(b.GetBondTypeAsDouble())))
