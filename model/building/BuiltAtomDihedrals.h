// The third values of atoms being built: dihedrals preset around lone pairs, the test whether two branches
// are equivalent, and the sides of branches at tetrahedral and polyhedral centres.
#pragma once

#include <cstdint>

class Atom;

// Moves X's dihedral off the sectors that the lone pairs of its distance reference already take.
void PresetDihedralForLonePairs(Atom* x);
// A and B have the same bonds, atom types and branches beyond them (a ring-free walk).
bool AreSameBranches(Atom* a, Atom* b);
// X's branch is the same as every other branch of C (false when a ring runs through C and X's branch).
bool AreBranchesEquivalent(Atom* x, Atom* c);
// Another placed neighbour of X's distance reference has X's definition (or the mirrored one).
bool SiblingHasSameDefinition(Atom* x);
// The side (kind +1 or -1) of X at a tetrahedral or polyhedral centre C from the other neighbours of C
// with an index below X's (or below the limit atom's).
void SetBranchSide(Atom* x, Atom* c, Atom* a, Atom* t, Atom* limit);
