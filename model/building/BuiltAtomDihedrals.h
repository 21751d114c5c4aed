// The third values of atoms being built: dihedrals preset around lone pairs and chosen around double bonds
// and rings, the sides of second-angle definitions from the drawing's stereo bonds and from the atom's
// neighbours, the test whether two branches are equivalent, and the building warnings that name atoms.
#pragma once

#include <cstdint>
#include <string_view>

class Atom;
class ConnectionTable;
class LabelExpansionContext;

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

// The dihedral of X (kind 0, references D, A, T): from a ring through the four atoms, from the current
// positions with `useCurrent`, else from the drawing's cis or trans arrangement and stereo bonds; an
// arbitrary choice is reported and alternates its sign from one to the next within a build: the build
// holds `flipNextArbitrary` (false at its start), which says whether the next such choice takes the other
// sign. The recorded positions of `context` (may be null) stand in for the drawing when there are any.
void ChooseDihedral(Atom* x, bool useCurrent, ConnectionTable& model, const LabelExpansionContext* context,
                    bool& flipNextArbitrary);

// The side of X against the plane C, A, T from the stereo bonds at C in the drawing: +1, -1, or 3 when
// they do not decide. The model's bonds hold no stereo code, so no bond of the model is a stereo bond.
std::int32_t DecideSide(Atom* x, Atom* c, Atom* a, Atom* t, bool strict);
// Stores DecideSide of X and its references as X's kind.
void DecideSideOf(Atom* x);
// Settles the kind of an X with kind 3 from the other neighbours of its distance reference, or from the
// ring it closes.
void ResolveSideFromNeighbours(ConnectionTable& model, Atom* x);

// The drawing rules behind DecideSide, on the stereo signs of the bonds from C (+1 the bond starts at C,
// -1 it ends there, 0 no stereo bond), their stereo codes (7 or 9), the ligands' bond counts and their
// directions around C in whole degrees. `hasF`: C has a fourth ligand F.
struct SideLigand {
    std::int32_t sign = 0;
    std::int32_t code = 0;
    std::int32_t bonds = 0;
    std::int32_t direction = 0;
};
std::int32_t DecideSideFromDrawing(SideLigand x, SideLigand a, SideLigand t, SideLigand f, bool hasF,
                                   bool strict);
// The sign rules of a dihedral X-D-A-T in the drawing: e and c the directions of X and T relative to D-A,
// sX, sD, sA the stereo signs of X-D seen from X, D-A from D and A-T from A. Positive or negative when the
// bonds decide, Ambiguous when they cannot, Next when the ring neighbours are to decide.
enum class DrawnSide { Positive, Negative, Ambiguous, Next };
DrawnSide StereoSideFromSigns(bool cis, std::int32_t e, std::int32_t c, std::int32_t sX, std::int32_t sD,
                              std::int32_t sA);

// The naming form of the building warnings: the text, a blank and the element symbols joined by "-"
// (reversed when the far end has the smaller serial number), to the model's warning hook.
void ReportBuildWarning(ConnectionTable& model, std::string_view text, Atom* a1, Atom* a2 = nullptr,
                        Atom* a3 = nullptr, Atom* a4 = nullptr);
