// The linear-notation writer: a LinearGraph becomes SMILES text (with the SMARTS forms of query atoms and
// bonds) through a list of tokens, completed in fixed passes: ring closures and branches put in place,
// output positions numbered, ring-closure numbers given, double-bond directions set. The output follows
// the graph's order; no canonical ranking takes part.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "formats/linear/LinearGraph.h"

class mkMolecule;
class LinearNotationWriter;

// Option bits of MoleculeToSMILES.
inline constexpr int kSMILESKekule = 1;
inline constexpr int kSMILESNoBondStereo = 2;
inline constexpr int kSMILESNoAtomStereo = 4;
inline constexpr int kSMILESKeepSmallRingStereo = 8;
inline constexpr int kSMILESInputOrder = 16;
// Plain hydrogen atoms go into their neighbours' hydrogen counts (see LinearGraph::FromMolecule).
inline constexpr int kSMILESFoldHydrogens = 32;

using LinearSymbolFn = std::string (*)(int element);

// One piece of the text.
class LinearFrag {
public:
    explicit LinearFrag(const LinearNotationWriter* writer) : m_writer(writer) {}
    virtual ~LinearFrag() = default;
    virtual void Write(std::string& text) const { (void)text; }
    virtual int GetAtomIndex() const { return -1; }

protected:
    const LinearNotationWriter* m_writer;
};

class LinearFragAtom : public LinearFrag {
public:
    LinearFragAtom(const LinearNotationWriter* writer, int atom) : LinearFrag(writer), m_atom(atom) {}
    void Write(std::string& text) const override;
    int GetAtomIndex() const override { return m_atom; }
    int m_atom;
};

class LinearFragBond : public LinearFrag {
public:
    LinearFragBond(const LinearNotationWriter* writer, int bond, bool explicitSingle)
        : LinearFrag(writer), m_bond(bond), m_explicitSingle(explicitSingle) {}
    void Write(std::string& text) const override;
    int m_bond;
    bool m_explicitSingle;
};

class LinearFragClosure : public LinearFrag {
public:
    LinearFragClosure(const LinearNotationWriter* writer, int number, int bond, int partner, int closing)
        : LinearFrag(writer), m_number(number), m_bond(bond), m_partnerAtom(partner), m_closingAtom(closing) {
    }
    void Write(std::string& text) const override;
    int m_number;
    int m_bond;
    int m_partnerAtom;
    int m_closingAtom;
    bool m_opening = false;
};

class LinearFragClosureStart : public LinearFrag {
public:
    using LinearFrag::LinearFrag;
};
class LinearFragClosureEnd : public LinearFrag {
public:
    using LinearFrag::LinearFrag;
};
class LinearFragDisconnect : public LinearFrag {
public:
    using LinearFrag::LinearFrag;
    void Write(std::string& text) const override { text += '.'; }
};

class LinearFragFrag : public LinearFrag {
public:
    using LinearFrag::LinearFrag;
    void Write(std::string& text) const override;
    std::list<LinearFrag*> m_tokens; // owned by the writer's pool
};

class LinearNotationWriter {
public:
    // All passes run here.
    LinearNotationWriter(LinearGraph& graph, bool inputOrder, LinearSymbolFn symbolOf);
    LinearNotationWriter(const LinearNotationWriter&) = delete;
    LinearNotationWriter& operator=(const LinearNotationWriter&) = delete;

    void Render(std::string& text) const;

    LinearGraph* m_graph;
    bool m_inputOrder;
    std::set<int> m_visitedAtoms;
    std::set<int> m_usedBonds;
    std::set<int> m_frontier; // unvisited atoms that had an unwritten bond to a visited one when queued
    int m_nextFirst = 0, m_nextOne = 0, m_nextOdd = 0, m_nextEven = 0; // start choices scanned so far
    std::list<LinearFrag*> m_tokens;
    std::multimap<int, LinearFrag*> m_deferred;
    int m_nextClosureId = 1;
    std::map<int, int> m_atomPos;
    std::map<int, int> m_bondPos;
    std::map<int, std::set<int>> m_closurePos;
    LinearSymbolFn m_symbolOf;

private:
    template <class T, class... Args> T* Make(Args&&... args) {
        auto token = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = token.get();
        m_pool.push_back(std::move(token));
        return raw;
    }
    void Visit(int atom);
    bool FindStartAtom(int& atom, int& bond, int& neighbour);
    bool NextChainAtom(int& atom, std::list<LinearFrag*>& tokens);
    void BuildTokens();
    void SpliceDeferredTokens(std::list<LinearFrag*>& tokens, int depth);
    void NumberPositions(const std::list<LinearFrag*>& tokens, int& counter);
    void NumberRingClosures();
    int SmallestRingThroughBond(int bond) const;
    void MarkDoubleBondDirections();
    const LinearGraphAtom& Atom(int i) const { return m_graph->m_atoms[static_cast<std::size_t>(i)]; }
    const LinearGraphBond& Bond(int i) const { return m_graph->m_bonds[static_cast<std::size_t>(i)]; }
    int OtherAtom(int bond, int atom) const {
        const LinearGraphBond& b = Bond(bond);
        return b.m_atom1 == atom ? b.m_atom2 : b.m_atom1;
    }

    std::vector<std::unique_ptr<LinearFrag>> m_pool;
};

// Writes the graph as text; the graph's bond codes may change (direction marks).
std::string WriteLinearNotation(LinearGraph& graph, bool inputOrder, LinearSymbolFn symbolOf);

// The molecule as SMILES; empty text for a null molecule, on an error (delivered to the destination) and
// for a call made while another is running.
std::string MoleculeToSMILES(mkMolecule* molecule, int options, mkErrDest errors);
