#!/usr/bin/python3
# Writes the reactions of tests/data/molecules/reactions.tsv as RDKit's rxnfiles, V2000 and V3000, into
# rdkit_reactions.rxns: each reaction's rxnfile followed by a line "$$$$". Reading each block back, RDKit
# must give the atoms in the order of the table with the table's map numbers (checked here), so the table's
# answers hold for the files. Run with Debian's python3: /usr/bin/python3 make_reaction_files.py
import os
import sys

from rdkit import RDLogger
from rdkit.Chem import rdChemReactions

RDLogger.DisableLog('rdApp.*')
HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, '..', 'molecules', 'reactions.tsv')


def maps_in_order(reaction):
    out = []
    for mol in list(reaction.GetReactants()) + list(reaction.GetProducts()):
        out += [atom.GetAtomMapNum() for atom in mol.GetAtoms()]
    return out


def main():
    sources = [line[7:].rstrip('\n') for line in open(TABLE) if line.startswith('source ')]
    blocks = []
    for text in sources:
        reaction = rdChemReactions.ReactionFromSmarts(text, useSmiles=True)
        for mol in list(reaction.GetReactants()) + list(reaction.GetProducts()):
            mol.UpdatePropertyCache(strict=False)
        for block in (rdChemReactions.ReactionToRxnBlock(reaction), rdChemReactions.ReactionToV3KRxnBlock(reaction)):
            back = rdChemReactions.ReactionFromRxnBlock(block)
            if maps_in_order(back) != maps_in_order(reaction):
                sys.exit('RDKit does not read back its rxnfile of ' + text)
            blocks.append(block.rstrip('\n') + '\n$$$$\n')
    with open(os.path.join(HERE, 'rdkit_reactions.rxns'), 'w') as out:
        out.write(''.join(blocks))


if __name__ == '__main__':
    main()
