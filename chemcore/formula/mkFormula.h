// Molecular formulas: a count per element number (negative in differences), a total charge and a radical
// count, taken from a core molecule, written in Hill order, added, subtracted and weighed; and the formula
// query read from text, which keeps a range per element.
//
// Element numbers beside the real elements (1 to 111): residues 128 to 218, D (225) and T (226), which are
// counted as hydrogens as well, and Neu (227), the extra neutrons of isotope-labelled atoms.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/RealNum.h"

class mkMolecule;
class mkProteinAnalyzer;

inline constexpr int kmkFormulaSlots = 255;
inline constexpr std::int32_t kmkElemDeuterium = 225;
inline constexpr std::int32_t kmkElemTritium = 226;
inline constexpr std::int32_t kmkElemNeutron = 227;

// Text flags: positive counts, negative counts (their absolute values unless positive ones are printed
// too), the charge. 0 stands for all three.
inline constexpr int kmkFormulaPositive = 1;
inline constexpr int kmkFormulaNegative = 2;
inline constexpr int kmkFormulaCharge = 4;

class mkFormula {
public:
    mkFormula();
    // The formula of every atom of the molecule; with share the formula keeps a pointer to it, otherwise
    // a private copy.
    mkFormula(mkMolecule& molecule, bool share);
    mkFormula(const mkFormula& other);
    mkFormula& operator=(const mkFormula& other);
    virtual ~mkFormula();

    void Reset();
    // Adds (or subtracts) the other formula's counts, charge and radicals.
    void Add(const mkFormula& other, bool subtract);
    // Every count is 0 (charge and radicals are not looked at).
    bool IsEmpty() const;
    void AddAtom(std::int32_t element, std::int32_t charge, std::int32_t radical, std::int32_t isotopeMass,
                 std::int32_t hydrogens);
    // Adds a residue and the atoms of its free amino acid (once, whatever the multiplicity); false, with
    // nothing added, for a residue of unknown composition.
    bool AddResidue(std::int32_t element, std::int32_t multiplicity);

    // The Hill-order text (a reaction's text when the molecule is a reaction); cached for the flags.
    const std::string& GetText(int flags = 0);
    // Flag 1 weighs the positive counts, 2 the negative ones (as absolute values); 3 the signed counts.
    hvRealNum GetMolecularMass(int flags = 3) const;
    static hvRealNum GetElementMass(std::int32_t element);
    // "mkFormula = " and symbol(count) for every element, then charge and radicals, on the core output.
    virtual void Dump() const;

    std::int32_t GetCount(std::int32_t element) const;
    void SetCount(std::int32_t element, std::int32_t count);
    std::int32_t GetCharge() const { return m_charge; }
    std::int32_t GetRadicals() const { return m_radical; }
    void SetCharge(std::int32_t charge) { m_charge = charge; }
    std::int32_t GetMaxElement() const { return m_maxElement; }
    const mkMolecule* GetMolecule() const { return m_molecule; }
    // The peptide analysis made for the molecule's residues (null when it had none).
    const mkProteinAnalyzer* GetProteinAnalyzer() const { return m_protein.get(); }

    // The charge text: "+" or "-" followed by the absolute value unless it is 1; inverted swaps the signs.
    static std::string ChargeSuffix(std::int32_t charge, bool inverted);

protected:
    std::string BuildText(int flags) const;
    // Takes the other formula's counts, text and molecule; this one holds no molecule of its own.
    void CopyFrom(const mkFormula& other);
    void ReleaseMolecule();
    void CountMolecule(mkMolecule& molecule);

    std::array<std::int32_t, kmkFormulaSlots> m_counts{};
    std::int32_t m_charge = 0;
    std::int32_t m_radical = 0;
    std::string m_text;
    mkMolecule* m_molecule = nullptr;
    bool m_ownsMolecule = false;
    std::int32_t m_textFlags = 0;
    std::int32_t m_maxElement = 245;
    std::unique_ptr<mkProteinAnalyzer> m_protein;
};

// Open bounds of a query range.
inline constexpr std::int32_t kmkFormulaOpenHigh = 99999;
inline constexpr std::int32_t kmkFormulaOpenLow = -99999;

class mkFormulaQuery : public mkFormula {
public:
    mkFormulaQuery();
    mkFormulaQuery(const mkFormulaQuery& other);
    mkFormulaQuery& operator=(const mkFormulaQuery& other);
    ~mkFormulaQuery() override;

    void ResetQuery();
    // Reads the text; on success folds D and T into hydrogen (isotopes), widens hydrogen over D and T
    // (widen; only with isotopes) and rebuilds the element sets. A text that cannot be read delivers
    // "Invalid token in formula: " followed by the text, one that names no element "Non-sensical
    // formula", to the destination, and the result is false.
    bool ParseQuery(const std::string& text, bool isotopes, bool widen, mkErrDest errors);
    // Adds what the text says to the ranges (nothing is reset first).
    bool ParseText(const std::string& text, mkErrDest errors);
    void Dump() const override;

    bool IsExactMatch() const { return m_exactMatch; }
    std::int32_t GetMinCount(std::int32_t element) const { return GetCount(element); }
    std::int32_t GetMaxCount(std::int32_t element) const;
    bool IsCited(std::int32_t element) const;
    const mkSet& GetCitedElements() const { return m_citedElements; }
    const mkSet& GetRequiredElements() const { return m_requiredElements; }
    const mkSet& GetExcludedElements() const { return m_excludedElements; }

private:
    class Reader;

    void FoldIsotopes();
    void WidenHydrogen(bool isotopes);
    void RebuildSets();

    bool m_exactMatch = false;
    std::array<std::int32_t, kmkFormulaSlots> m_maxCounts{};
    std::array<bool, kmkFormulaSlots> m_cited{};
    mkSet m_citedElements;
    mkSet m_requiredElements;
    mkSet m_excludedElements;
    bool m_readAny = false;
};
