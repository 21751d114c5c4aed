// The connection table with the model-level data that is not atoms and bonds: the biopolymer chains and the
// electronic-structure calculation results, which it stores in and restores from the compound store
// (including the older single-result chunks of semi-empirical calculations).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/containers/ConnectionTable.h"
#include "model/records/ESCalcResultsList.h"

class BioChainManager;

class SimpleModel : public ConnectionTable {
public:
    SimpleModel();
    ~SimpleModel() override;

    // --- overrides ---
    // All atoms and bonds deleted, then InvalidateAtomOrder (which clears the calculation results); 0.
    std::int32_t ClearAll() override;
    void CheckConsistancy(std::string_view context) override;
    // Clears the calculation results (the output order is left alone).
    void InvalidateAtomOrder() override;
    ErrCode ReadModelData(Compound& compound, std::int32_t flags) override;
    // Shows every atom, then marks the current result's surfaces stale.
    void ShowAllAtoms() override;
    ErrCode WriteModelData(Compound& compound, std::int32_t flags) override;
    ErrCode WriteModelDataExtra(Compound& compound, std::int32_t flags) override;
    // Structural changes drop the biopolymer chains (they hold atom pointers), then do the base work.
    void AddAtom(Atom* atom) override;
    void AddBond(Bond* bond) override;
    void RemoveLastAtom() override;
    void RemoveBond(Bond* bond) override;
    void ReplaceBondAtom(Bond* bond, Atom* oldAtom, Atom* newAtom) override;
    void DeleteAllAtoms() override;
    void DeleteAllBonds() override;

    // --- virtual operations, in slot order ---
    // Fits the result's stored atom positions onto the model's atoms.
    virtual void FitCalculationResult(ESCalcResults* result);
    // Imports the result of a semi-empirical calculation stored as separate chunks; 120 when the chunks are
    // missing.
    virtual ErrCode ImportSemiEmpiricalResult(Compound& compound, const std::string& name,
                                              std::int32_t position);
    virtual std::int32_t RemoveCalculationResult(std::int32_t index);
    virtual void ClearCalculationResults();
    // View hooks: nothing here.
    virtual void RefreshAttachedView();
    virtual void InvalidateDisplayLists();

    // --- non-virtual members ---
    void SetCurrentCalculationResult(std::int32_t index);
    // Makes a result for this model (with its own copy of the wave function, or empty), named, inserted at
    // the position (appended when out of range), its surface box computed; 0, or 8 when out of memory.
    ErrCode AddCalculationResult(std::unique_ptr<WaveFunction> waveFunction, const std::string& name,
                                 std::int32_t position);
    ErrCode ReadCalculationResults(Compound& compound);
    ErrCode WriteCalculationResults(Compound& compound, std::int32_t flags);

    ESCalcResultsList& GetCalculationResults() { return m_calcResults; }
    const ESCalcResultsList& GetCalculationResults() const { return m_calcResults; }
    BioChainManager* GetBioChainManager() const { return m_chains.get(); }
    // Drops the chains so that they are perceived again on their next use.
    void DropBiopolymerChains();

protected:
    std::unique_ptr<BioChainManager> m_chains;
    ESCalcResultsList m_calcResults;
};
