#!/usr/bin/python3
"""Writes mm2_typing.sdf: small molecules for the Tinker MM2 writer's type numbers, with their hydrogens and
3D coordinates from Debian's RDKit (ETKDGv3 from a fixed seed, then MMFF94), in Kekule form.

    tests/data/fileio/records/make_mm2_typing_fixture.py
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

MOLECULES = [
    ("acetate", "CC(=O)[O-]"),
    ("benzoate", "[O-]C(=O)c1ccccc1"),
    ("ketene", "C=C=O"),
    ("allene", "C=C=C"),
    ("carbon dioxide", "O=C=O"),
    ("pyrrole", "c1cc[nH]c1"),
    ("imidazole", "c1c[nH]cn1"),
    ("pyridinium", "c1cc[nH+]cc1"),
    ("iminium", "CC=[N+](C)C"),
    ("pyridine", "c1ccncc1"),
    ("acetone", "CC(C)=O"),
    ("methylammonium", "C[NH3+]"),
    ("acetic acid", "CC(=O)O"),
    ("ethanol", "CCO"),
    ("trimethyl phosphate", "COP(=O)(OC)OC"),
    ("tetramethylphosphonium", "C[P+](C)(C)C"),
    ("trimethylphosphine", "CP(C)C"),
]


def main():
    # The SYBYL fixture's script embeds and writes the molecules the same way.
    spec = importlib.util.spec_from_file_location("typing_fixture", os.path.join(HERE, "..", "sybyl",
                                                                                "make_typing_fixture.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.write_fixture(os.path.join(HERE, "mm2_typing.sdf"), MOLECULES)


if __name__ == "__main__":
    sys.exit(main())
