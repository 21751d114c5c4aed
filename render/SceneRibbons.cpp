// Ribbons and cartoons: one biopolymer chain as a band through its residues, a flat strip (ribbons) or a
// slab 0.5 thick (cartoons), built from cross-sections on a cubic Bezier curve through the midpoints of
// consecutive trace atoms and drawn as face quads smoothed along the chain.
#include <cmath>

#include "model/containers/PartModel.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioUnit.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"
#include "render/GLDispatch.h"
#include "render/ModelDynView.h"
#include "render/VectorMath.h"

namespace {

// Returns the unit vector halfway between two normals; opposite ones cancel to zero, and then the
// first is kept.
Point3D Average(const Point3D& a, const Point3D& b) {
    Point3D m = a + b;
    const double l = m.Length();
    return l > 0 ? Scaled(m, 1.0 / l) : a;
}

bool HasAny(std::uint32_t flags, std::uint32_t bits) {
    return (flags & bits) != 0;
}

void Bytes(std::uint32_t c, std::uint8_t out[3]) {
    out[0] = c & 0xFF;
    out[1] = (c >> 8) & 0xFF;
    out[2] = (c >> 16) & 0xFF;
}

} // namespace

// Uses the triangle of corners 0, 1 and 3, or that of 0, 2 and 3 if the first has no area, as when
// a section of zero width makes corners 0 and 1 coincide. The sign is reversed: corners running
// counter-clockwise to the viewer give a normal pointing away. A quad without area gets a zero
// normal.
void QuadRecord::ComputeFaceNormal() {
    const Point3D& c0 = corners[0].position;
    const Point3D& c1 = corners[1].position;
    const Point3D& c2 = corners[2].position;
    const Point3D& c3 = corners[3].position;
    Point3D n = Cross(c1 - c0, c3 - c1);
    if (n.SquaredLength() == 0) n = Cross(c2 - c0, c3 - c0);
    if (n.SquaredLength() == 0) n = Cross(c3 - c0, c1 - c0);
    const double l = n.Length();
    faceNormal = l > 0 ? Scaled(n, -1.0 / l) : Point3D();
}

// Steps 0.5 from the centre along the normal of the plane through the previous point and both
// edges of the section. If width is zero or parallel to the path there is no such plane, and the
// centre is returned, so the slab has no thickness there.
Point3D ComputeSlabOffsetPoint(const Point3D& previous, const Point3D& centre, const Point3D& width) {
    const Point3D U = centre - width - previous;
    const Point3D V = centre + width - previous;
    const Point3D c = Cross(U, V);
    const double l = c.Length();
    return l > 0 ? centre - Scaled(c, 0.5 / l) : centre;
}

// Queues the top, the bottom and the two edges of the slab between sections S and T. In every quad
// corners 0 and 1 lie on S and corners 2 and 3 on T; FlushChainQueues relies on this to shade the
// leading and trailing ends.
void ModelDyn3DObjView::AddChainSegment(const ChainSection& S, const ChainSection& T,
                                        const std::uint8_t colour[3]) {
    const Point3D Sm = S.centre - S.width, Sp = S.centre + S.width;
    const Point3D Bm = S.bottom - S.width, Bp = S.bottom + S.width;
    const Point3D Tm = T.centre - T.width, Tp = T.centre + T.width;
    const Point3D Cm = T.bottom - T.width, Cp = T.bottom + T.width;
    auto make = [&](const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d, bool reverse) {
        QuadRecord q;
        q.corners[0].position = a;
        q.corners[1].position = b;
        q.corners[2].position = c;
        q.corners[3].position = d;
        q.ComputeFaceNormal();
        if (reverse) q.faceNormal = Scaled(q.faceNormal, -1);
        for (int i = 0; i < 3; ++i)
            q.color[i] = colour[i];
        return q;
    };
    chainQueues_[0].push_back(make(Sm, Sp, Tp, Tm, false));
    // The bottom is wound like the top but faces the other way, so its normal is reversed; the
    // same holds for the second edge against the first.
    chainQueues_[1].push_back(make(Bm, Bp, Cp, Cm, true));
    chainQueues_[2].push_back(make(Bm, Sm, Tm, Cm, false));
    chainQueues_[3].push_back(make(Bp, Sp, Tp, Cp, true));
}

// Draws every quad whose follower exists (all of them at the end), its two leading corners shaded as the
// average of its face normal and the one before, its trailing corners with the one after; the free ends of
// the chain take the quad's own normal.
void ModelDyn3DObjView::FlushChainQueues(bool final, std::int32_t mode) {
    for (int face = 0; face < 4; ++face) {
        if (mode == 5 && face > 0) continue; // ribbons: the top face only
        const std::vector<QuadRecord>& queue = chainQueues_[face];
        std::size_t& done = drawnCount_[face];
        // The last quad waits because its trailing normal needs the next one: of four queued quads
        // three are drawn, and the fourth follows once the next residue is queued or on the final
        // call.
        while (done < queue.size() && (final || done + 1 < queue.size())) {
            QuadRecord q = queue[done];
            const Point3D before = done > 0 ? queue[done - 1].faceNormal : q.faceNormal;
            const Point3D after = done + 1 < queue.size() ? queue[done + 1].faceNormal : q.faceNormal;
            const Point3D lead = Average(q.faceNormal, before), trail = Average(q.faceNormal, after);
            q.corners[0].normal = q.corners[1].normal = lead;
            q.corners[2].normal = q.corners[3].normal = trail;
            if (context) context->DrawQuad(q);
            ++done;
        }
    }
}

// Each residue adds a stretch from the midpoint before it to the midpoint after it, cut into four
// segments. Xp, Wp and Ap carry the end point, half-width vector and tangent to the next residue,
// so neighbouring stretches join.
void ModelDyn3DObjView::DrawChain(BioChain& chain, std::int32_t mode, const std::uint8_t* colour) {
    if (!context) return;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    // A ribbon has only its top face, which must also be visible from behind. Culling is switched
    // on again at the end.
    context->SetBackCulling(false);
    GL().ShadeModel(GL_SMOOTH);
    // The end of this method empties the queues but not the counts; without this reset the next
    // chain would skip its first quads.
    for (int i = 0; i < 4; ++i) {
        chainQueues_[i].clear();
        drawnCount_[i] = 0;
    }
    const bool nucleic = chain.IsNucleicAcid();
    bool started = false;
    double hPrev = 0;
    BioUnit* previous = nullptr;
    Point3D Xp, Wp, Ap;
    for (BioUnit* R = chain.GetFirst(); R; R = R->next) {
        Atom* traceAtom = R->GetTraceAtom();
        Atom* guideAtom = R->GetSecondAtom();
        if (!traceAtom || !guideAtom) continue;
        const Point3D T = traceAtom->GetXYZ(), O = guideAtom->GetXYZ();
        // The chain starts at its first trace atom rather than at a midpoint, with no tangent, and
        // with a zero width until the first usable one replaces it.
        if (!started) {
            Xp = T;
            Wp = Point3D();
            Ap = Point3D();
        }
        const bool structured = HasAny(R->structureFlags, 1 | 2 | 4);
        // This is half the band width: 3 for nucleic acids, 1 for structured residues, and 0.25
        // for coil. In ribbon mode coil also gets 1, except at the last residue.
        double h = nucleic ? 3.0 : ((R->next ? (mode == 5 || structured) : structured) ? 1.0 : 0.25);
        Point3D A, X, W;
        Atom* nextTrace = R->next ? R->next->GetTraceAtom() : nullptr;
        if (R->next && nextTrace) {
            const Point3D N = nextTrace->GetXYZ();
            A = N - T;
            const Point3D B = O - T;
            // The double product is the part of B perpendicular to the path A, so the band lies
            // across the path on the side of the guide atom.
            const Point3D D = Cross(Cross(A, B), A);
            X = Scaled(T + N, 0.5);
            const double dl = D.Length();
            if (dl > 0) {
                W = Scaled(D, h / dl);
                // Guide atoms can point to alternate sides along the chain; without the flip the
                // band would twist over between two residues.
                if (started && W.Dot(Wp) < 0) W = Scaled(W, -1);
                if (Wp.x + Wp.y + Wp.z == 0) {
                    Wp = W;
                    hPrev = h;
                }
            } else {
                W = Point3D();
                h = 0;
            }
        } else {
            // The last stretch ends on the trace atom itself and keeps the previous width
            // direction, rescaled to the new half-width.
            A = Point3D();
            X = T;
            W = hPrev != 0 ? Scaled(Wp, h / hPrev) : Wp;
        }
        // A stretch without length is skipped, which is why a chain of a single residue draws
        // nothing.
        if (X.SquaredDistanceTo(Xp) == 0) {
            previous = R;
            continue;
        }
        // Points of the cubic Bezier curve at 1/4, 1/2 and 3/4, with inner control points Xp + Ap
        // / 3 and X - A / 3. Both neighbours use the same tangent at a midpoint, so the curve has
        // no kink there.
        const Point3D Q1 = Scaled(Scaled(Xp, 54) + Scaled(Ap, 9) + Scaled(X, 10) - Scaled(A, 3), 1.0 / 64);
        const Point3D Q2 = Scaled(Scaled(Xp, 4) + Ap + Scaled(X, 4) - A, 1.0 / 8);
        const Point3D Q3 = Scaled(Scaled(Xp, 10) + Scaled(Ap, 3) + Scaled(X, 54) - Scaled(A, 9), 1.0 / 64);
        // The starting width jumps to the new size at the joint instead of tapering: from coil to
        // helix it is multiplied by 1 / 0.25 = 4.
        if (hPrev != h) {
            if (hPrev != 0) Wp = Scaled(Wp, h / hPrev);
            hPrev = h;
        }
        // The weights 5/32, 1/2 and 27/32 are 3t² - 2t³ at the same three points, so the width
        // turns gently at both ends.
        Point3D W1 = Scaled(Scaled(Wp, 27) + Scaled(W, 5), 1.0 / 32);
        Point3D W2 = Scaled(Wp + W, 0.5);
        Point3D W3 = Scaled(Scaled(Wp, 5) + Scaled(W, 27), 1.0 / 32);
        // A strand of one residue is drawn and coloured as coil; its own flags are left as read, so a save
        // still writes the strand.
        std::uint32_t drawnFlags = R->structureFlags;
        if (mode != 5 && HasAny(R->structureFlags, 4) && (!R->next || !HasAny(R->next->structureFlags, 4))) {
            if (!previous || !HasAny(previous->structureFlags, 4)) {
                drawnFlags = 8;
                Wp = Scaled(Wp, 0.25);
                W1 = Scaled(W1, 0.25);
                W2 = Scaled(W2, 0.25);
                W3 = Scaled(W3, 0.25);
                W = Scaled(W, 0.25);
            } else {
                // The last residue of a longer strand becomes an arrowhead: the factors fall
                // evenly by 0.3625 from 1.7 to 0.25, ending at coil width.
                Wp = Scaled(Wp, 1.7);
                W1 = Scaled(W1, 1.3375);
                W2 = Scaled(W2, 0.975);
                W3 = Scaled(W3, 0.6125);
                W = Scaled(W, 0.25);
            }
            // W has been cut to a quarter, so the next residue must rescale from 0.25 rather than
            // from h.
            hPrev = 0.25;
        }
        ChainSection S[5] = {{Xp, Wp, Xp}, {Q1, W1, Q1}, {Q2, W2, Q2}, {Q3, W3, Q3}, {X, W, X}};
        if (!started) {
            S[0].bottom = ComputeSlabOffsetPoint(X, S[0].centre, S[0].width);
            started = true;
        } else {
            // Reusing the bottom point of the last section makes consecutive slabs meet without a
            // gap.
            S[0].bottom = lastBottom_;
        }
        for (int k = 1; k < 5; ++k)
            S[k].bottom = ComputeSlabOffsetPoint(S[k - 1].centre, S[k].centre, S[k].width);
        lastBottom_ = S[4].bottom;

        std::uint8_t c[3];
        ModelGroup* group = R->residueGroup;
        // The first match wins: selection, a colour applied to the residue, the caller's colour,
        // then the colour setting, with grey for codes not handled there.
        if (group && model->IsObjectSelected(group, false)) {
            Bytes(settings.highlightedColor, c);
        } else if (group && group->GetDisplayProperties().colorApplied) {
            const RGBBytes& g = group->GetDisplayProperties().color;
            c[0] = g.red;
            c[1] = g.green;
            c[2] = g.blue;
        } else if (colour) {
            c[0] = colour[0];
            c[1] = colour[1];
            c[2] = colour[2];
        } else {
            const std::int32_t code = settings.colorByType;
            // By group, a residue without a colour of its own is coloured by its secondary structure.
            const bool groupColour = code == 2 && group && group->GetDisplayProperties().HasOwnColor();
            if (code == 1 || code == 3 || code == 5 || code == 6 || (code == 2 && !groupColour)) {
                // Nucleic acid and ribbon mode take one colour for all residues that reach this
                // choice. Testing drawnFlags gives a strand of one residue the turn colour, to
                // match its coil width.
                const std::uint32_t v = nucleic                     ? settings.nucleoColor
                                        : mode == 5                 ? settings.ribbonColor
                                        : HasAny(drawnFlags, 1 | 2) ? settings.helixColor
                                        : HasAny(drawnFlags, 4)     ? settings.sheetsColor
                                                                    : settings.turnColor;
                Bytes(v, c);
            } else if (groupColour) {
                const RGBBytes& g = group->GetDisplayProperties().color;
                c[0] = g.red;
                c[1] = g.green;
                c[2] = g.blue;
            } else {
                c[0] = c[1] = c[2] = 200;
            }
        }
        for (int k = 0; k < 4; ++k)
            AddChainSegment(S[k], S[k + 1], c);
        Xp = X;
        Wp = W;
        Ap = A;
        previous = R;
        // Called after each residue with final false, so the newest quad of each face stays back
        // until its follower is known.
        FlushChainQueues(false, mode);
    }
    FlushChainQueues(true, mode);
    for (auto& q : chainQueues_)
        q.clear();
    context->SetBackCulling(true);
}
