// The molecular-orbital description of one calculation in a minimal Slater basis: the atoms with their
// atomic numbers and orbital exponents, the alpha and beta eigenvalues and eigenvectors, the overlap matrix,
// the electron counts and occupations, and the density and spin-density matrices derived from them.
//
// In every eigenvector matrix row k is orbital k and column i is basis function i; element (r, c) of a
// RealMatrix lies at r + c x rows. Nothing evaluates a wave function on a grid: it is kept, converted and
// stored, and it decides which surfaces of a result count as computable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"
#include "platform/RealMatrix.h"

class CXmlNode;
class Compound;
class HVWStorageRecord;

class WaveFunction {
public:
    WaveFunction() = default;
    WaveFunction(const WaveFunction&) = default;
    WaveFunction& operator=(const WaveFunction&) = default;
    virtual ~WaveFunction() = default;

    virtual ErrCode SetOverlap(const RealMatrix& overlap);
    virtual ErrCode GetOverlap(RealMatrix& overlap) const;
    virtual ErrCode GetDensityMatrix(RealMatrix& density) const;
    virtual ErrCode GetSpinDensityMatrix(RealMatrix& density) const;
    // Fills the object from a keyed element tree; false when a required child is missing or a list does
    // not hold the count its attributes give (the object may then be partly filled).
    virtual bool ReadKeyed(const CXmlNode& node);
    // The compound's chunks 'pZta', 'pAt#', 'pEgV' and 'p#- ' (required) and 'pBEV', 'pEgv', 'pBEv', 'pOvl'.
    virtual ErrCode ReadChunks(const Compound& compound);
    virtual ErrCode ReadStream(HVWStorageRecord& record);
    virtual ErrCode WriteChunks(Compound& compound) const;
    virtual ErrCode WriteStream(HVWStorageRecord& record) const;
    // Copies every field into `other`.
    virtual ErrCode CopyTo(WaveFunction& other) const;

    // The copy operations of the XML model format's converters.
    void SetOccupations(const std::vector<double>& alpha, const std::vector<double>& beta);
    void GetOccupations(std::vector<double>& alpha, std::vector<double>& beta) const;
    void SetAtomicNumbers(const std::vector<std::int32_t>& numbers);
    void SetEigenvalues(const std::vector<double>& alpha, const std::vector<double>& beta);
    void GetEigenvalues(std::vector<double>& alpha, std::vector<double>& beta) const;
    // count / 3 points (integer division) from x, y, z in turn; an empty list clears the exponents.
    void SetZetaExponents(const std::vector<double>& flat);
    std::vector<double> GetZetaExponents() const;
    // The alpha eigenvalue at `index`, 0.0 outside the vector.
    double GetAlphaEigenvalue(std::int32_t index) const;

    // Occupations from the electron counts: with beta orbitals 1.0 for the first alpha and beta counts of
    // orbitals, else 2.0 for the first electrons / 2 and 1.0 for one more when the count is odd; never
    // beyond the orbital count.
    void SetOccupationsFromCounts(bool betaPresent);
    // The density matrix (sum over orbitals of occupation x c(k, i) x c(k, j), the beta sum added when the
    // beta eigenvectors are square); the spin-density matrix subtracts the beta sum. The eigenvectors must
    // be orbitals x orbitals; ErrInvalidData otherwise.
    ErrCode BuildDensityMatrix();
    ErrCode BuildSpinDensityMatrix();
    // HOMO number (electrons + 1) / 2, LUMO number one more, each lowered to the orbital count.
    void SetFrontierOrbitals();
    // Replaces the alpha eigenvectors by their product with the overlap matrix (both orbitals x orbitals).
    ErrCode MultiplyAlphaByOverlap();

    bool isSemiEmpirical = true;
    bool isOpenShell = false;
    std::int32_t numOrbitals = 0;
    std::int32_t numElectrons = 0;
    std::int32_t numAlphaElectrons = 0;
    std::int32_t numBetaElectrons = 0; // read with the alpha count; written as electrons minus alpha
    std::int32_t numAtoms = 0;
    std::vector<std::int32_t> atomicNumbers;
    std::vector<double> alphaOccupation;
    std::vector<double> betaOccupation;
    RealMatrix alphaEigenvectors;
    RealMatrix betaEigenvectors;
    std::vector<double> alphaEigenvalues;
    std::vector<double> betaEigenvalues;
    std::vector<Point3D> zetaExponents; // per atom the s, p and d Slater exponents in x, y and z
    RealMatrix densityMatrix;
    RealMatrix spinDensityMatrix;
    RealMatrix overlapMatrix;
    std::int32_t homoIndex = 0; // 1-based
    std::int32_t lumoIndex = 0; // 1-based
};

// The one kind of wave function that is created: it derives the density matrices and the frontier orbitals
// when it is filled from outside, and knows how its atoms pair with the model's.
class SemiEmpirical : public WaveFunction {
public:
    bool ReadKeyed(const CXmlNode& node) override;
    ErrCode ReadChunks(const Compound& compound) override;
    ErrCode ReadStream(HVWStorageRecord& record) override;
    ErrCode WriteChunks(Compound& compound) const override;
    ErrCode WriteStream(HVWStorageRecord& record) const override;
    // CopyTo, then the ordered-positions flag when `other` is a SemiEmpirical too.
    ErrCode CopyTo(WaveFunction& other) const override;

    // 1 when the calculation's atoms pair with the model's atoms in output order (stored as chunk 'pSrA').
    std::uint8_t orderedPositions = 0;
};
