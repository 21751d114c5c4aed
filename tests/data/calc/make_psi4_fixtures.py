#!/usr/bin/python3
"""Writes the calculation fixtures of the surfaces tests with Psi4 (Debian's psi4 package).

For each molecule: the formatted checkpoint (<name>.fchk), Gaussian cube files of the total density, the
electrostatic potential, the HOMO and the LUMO (for the open-shell cation only the spin density), and
<name>.out, Psi4's own log of the calculation (which cclib reads independently), and
<name>.ref, a text of Psi4's own numbers that the tests compare with: the electron count, the alpha and beta
orbital energies in hartree, the HOMO number, the overlap matrix and the alpha (and beta) coefficients,
each matrix row by row in Psi4's basis order (row = basis function, column = orbital).

Run from anywhere:  /usr/bin/python3 tests/data/calc/make_psi4_fixtures.py
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")
import psi4  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

MOLECULES = {
    # name: (geometry in Angstrom, charge, multiplicity, basis, reference, grid spacings in bohr (densities, other cubes), overage in bohr)
    "water": ("""O 0.000000 0.000000 0.117790
H 0.000000 0.755453 -0.471161
H 0.000000 -0.755453 -0.471161""", 0, 1, "sto-3g", "rhf", (0.2, 0.3), 4.0),
    "water_cation": ("""O 0.000000 0.000000 0.117790
H 0.000000 0.755453 -0.471161
H 0.000000 -0.755453 -0.471161""", 1, 2, "sto-3g", "uhf", (0.3, None), 4.0),
    "formaldehyde": ("""C 0.000000 0.000000 -0.529000
O 0.000000 0.000000 0.677000
H 0.000000 0.935000 -1.116000
H 0.000000 -0.935000 -1.116000""", 0, 1, "6-31g*", "rhf", None, None),
    "benzene": ("""C 0.000000 1.396792 0.000000
C 1.209657 0.698396 0.000000
C 1.209657 -0.698396 0.000000
C 0.000000 -1.396792 0.000000
C -1.209657 -0.698396 0.000000
C -1.209657 0.698396 0.000000
H 0.000000 2.484212 0.000000
H 2.151390 1.242106 0.000000
H 2.151390 -1.242106 0.000000
H 0.000000 -2.484212 0.000000
H -2.151390 -1.242106 0.000000
H -2.151390 1.242106 0.000000""", 0, 1, "sto-3g", "rhf", (0.25, 0.4), 3.5),
}


def write_matrix(out, title, m):
    rows, cols = m.shape
    out.write(f"{title} {rows} {cols}\n")
    for r in range(rows):
        out.write(" ".join(f"{m[r, c]:.12e}" for c in range(cols)) + "\n")


def run(name, spec, work):
    geometry, charge, mult, basis, reference, spacing, overage = spec
    psi4.core.clean()
    psi4.core.clean_options()
    psi4.core.set_output_file(os.path.join(work, name + ".out"), False)
    mol = psi4.geometry(f"{charge} {mult}\n{geometry}\nsymmetry c1\nno_reorient\nno_com\nunits angstrom")
    psi4.set_options({"basis": basis, "reference": reference, "scf_type": "pk", "e_convergence": 1e-10,
                      "d_convergence": 1e-10, "puream": False})
    _, wfn = psi4.energy("scf", molecule=mol, return_wfn=True)
    psi4.fchk(wfn, os.path.join(HERE, name + ".fchk"))
    psi4.core.close_outfile()
    shutil.copy(os.path.join(work, name + ".out"), os.path.join(HERE, name + ".out"))
    psi4.core.set_output_file(os.path.join(work, name + "_cubes.out"), False)

    nalpha, nbeta = wfn.nalpha(), wfn.nbeta()
    with open(os.path.join(HERE, name + ".ref"), "w") as out:
        out.write(f"# Psi4 {psi4.__version__} {reference.upper()}/{basis} of {name}\n")
        out.write(f"electrons {nalpha + nbeta}\nalpha_electrons {nalpha}\nbeta_electrons {nbeta}\n")
        out.write(f"homo {max(nalpha, nbeta)}\n")
        ea = wfn.epsilon_a().np
        out.write(f"alpha_energies {len(ea)}\n" + " ".join(f"{e:.12e}" for e in ea) + "\n")
        if reference == "uhf":
            eb = wfn.epsilon_b().np
            out.write(f"beta_energies {len(eb)}\n" + " ".join(f"{e:.12e}" for e in eb) + "\n")
        mints = psi4.core.MintsHelper(wfn.basisset())
        write_matrix(out, "overlap", mints.ao_overlap().np)
        write_matrix(out, "alpha_coefficients", wfn.Ca().np)
        if reference == "uhf":
            write_matrix(out, "beta_coefficients", wfn.Cb().np)

    if spacing is None:
        return
    fine, coarse = spacing
    # The densities on the fine grid (their integral is compared with the electron count).
    psi4.set_options({"cubeprop_tasks": ["density"], "cubic_grid_spacing": [fine] * 3,
                      "cubic_grid_overage": [overage] * 3, "cubeprop_filepath": work})
    psi4.cubeprop(wfn)
    if reference == "uhf":
        shutil.copy(os.path.join(work, "Ds.cube"), os.path.join(HERE, f"{name}_spin.cube"))
        return
    shutil.copy(os.path.join(work, "Dt.cube"), os.path.join(HERE, f"{name}_density.cube"))
    # HOMO and LUMO on the coarse grid, and the potential at the same points (cubeprop's own potential task
    # crashes in this Psi4 build, so the points go through the one-electron property GRID_ESP instead).
    homo = nalpha
    psi4.set_options({"cubeprop_tasks": ["orbitals"], "cubeprop_orbitals": [homo, homo + 1],
                      "cubic_grid_spacing": [coarse] * 3, "cubic_grid_overage": [overage] * 3})
    psi4.cubeprop(wfn)
    homo_cube = os.path.join(work, f"Psi_a_{homo}_{homo}-A.cube")
    shutil.copy(homo_cube, os.path.join(HERE, f"{name}_homo.cube"))
    shutil.copy(os.path.join(work, f"Psi_a_{homo + 1}_{homo + 1}-A.cube"), os.path.join(HERE, f"{name}_lumo.cube"))
    write_potential_cube(wfn, homo_cube, os.path.join(HERE, f"{name}_potential.cube"))


def write_potential_cube(wfn, like, path):
    lines = open(like).read().split("\n")
    natoms = abs(int(lines[2].split()[0]))
    origin = [float(x) for x in lines[2].split()[1:4]]
    axes = [lines[3 + i].split() for i in range(3)]
    counts = [int(a[0]) for a in axes]
    steps = [float(axes[i][1 + i]) for i in range(3)]
    bohr = psi4.constants.bohr2angstroms
    with open("grid.dat", "w") as grid:
        for i in range(counts[0]):
            for j in range(counts[1]):
                for k in range(counts[2]):
                    p = (origin[0] + i * steps[0], origin[1] + j * steps[1], origin[2] + k * steps[2])
                    grid.write(f"{p[0] * bohr:.10f} {p[1] * bohr:.10f} {p[2] * bohr:.10f}\n")
    psi4.oeprop(wfn, "GRID_ESP")
    values = [float(v) for v in open("grid_esp.dat").read().split()]
    with open(path, "w") as out:
        out.write("Psi4 Gaussian Cube File.\n")
        out.write("Property: electrostatic POTENTIAL (GRID_ESP) [Eh/e].\n")
        out.write("\n".join(lines[2:6 + natoms]) + "\n")
        per_row = counts[2]
        for row in range(0, len(values), per_row):
            chunk = values[row:row + per_row]
            for c in range(0, len(chunk), 6):
                out.write("".join(f" {v:12.5E}" for v in chunk[c:c + 6]) + " \n")


def main():
    psi4.set_memory("1 GB")
    psi4.set_num_threads(2)
    names = sys.argv[1:] or list(MOLECULES)
    work = tempfile.mkdtemp()
    os.chdir(work)
    for name in names:
        run(name, MOLECULES[name], work)
        print("wrote", name)
    # Psi4 writes its timer file when the process ends, so its folder is left for the system to clear.


if __name__ == "__main__":
    main()
