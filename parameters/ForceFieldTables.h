// The force-field parameter tables of the data folder (bond stretching, angle bending, torsions, conjugated
// pi systems, van der Waals interactions, per-type constants, out-of-plane bending, electronegativity
// corrections, global constants), keyed by the type numbers of the atoms involved packed into one integer
// so that a bond, angle or torsion and its reverse find the same row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parameters/IqvReader.h"

// min(a, b) x 256 + max(a, b).
int MakePairKey(int a, int b);
// End, centre, end: min(a, c) x 65536 + b x 256 + max(a, c).
int MakeTripleKey(int a, int b, int c);
// The four atoms of a torsion, reversed first when a > d or (a = d and b > c); one byte each, a highest.
int MakeQuadKey(int a, int b, int c, int d);

// Users of the parameters take these values as "none given".
inline bool IsNoBondLength(double length) {
    return length == 0.0;
}
inline bool IsNoBuildingAngle(double degrees) {
    return degrees == 0.0 || degrees == -181.0;
}

// Rows kept by value in file order; the first row of a key wins.
template <class RecordType> class CqvRecordTable : public IqvReader {
public:
    using Record = RecordType;
    using IqvReader::IqvReader;

    void Clear(int) override { rows_.clear(); }
    const std::vector<Record>& GetRows() {
        EnsureLoaded();
        return rows_;
    }

protected:
    const Record* FindKey(int key) {
        EnsureLoaded();
        for (const Record& record : rows_)
            if (record.Key == key) return &record;
        return nullptr;
    }
    std::vector<Record> rows_;
};

struct BondStretchRecord {
    std::int32_t Key = 0;
    double KS = 0.0, Length = 0.0, BondDpl = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblBondStretch : public CqvRecordTable<BondStretchRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
    const Record* FindParameters(int t1, int t2) { return FindKey(MakePairKey(t1, t2)); }
};

struct AngleBendRecord {
    std::int32_t Key = 0;
    double KB = 0.0, XR2 = 0.0, XH2 = 0.0, XRH = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblAngleBend : public CqvRecordTable<AngleBendRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
    const Record* FindParameters(int t1, int centre, int t3) {
        return FindKey(MakeTripleKey(t1, centre, t3));
    }
};

struct TorsionalRecord {
    std::int32_t Key = 0;
    double V1 = 0.0, V2 = 0.0, V3 = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblTorsional : public CqvRecordTable<TorsionalRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
};

struct ConjAtomsRecord {
    std::int32_t TypeNumber = 0;
    double Electron = 0.0, Ionization = 0.0, Repulsion = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblConjAtoms : public CqvRecordTable<ConjAtomsRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
};

struct ConjBondsRecord {
    std::int32_t Key = 0;
    double DForce = 0.0, DLength = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblConjBonds : public CqvRecordTable<ConjBondsRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
    const Record* FindParameters(int t1, int t2) { return FindKey(MakePairKey(t1, t2)); }
};

struct VDWInteractionRecord {
    std::int32_t Key = 0;
    double R = 0.0, Eps = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblVDWInteraction : public CqvRecordTable<VDWInteractionRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
};

struct MM2AtomTypeRecord {
    std::int32_t TypeNumber = 0;
    double R = 0.0, Eps = 0.0, Reduct = 0.0, AtomicWeight = 0.0;
    std::int32_t LonePairs = 0;
    std::int32_t Quality = 0;
};
class CqvTblMM2AtomType : public CqvRecordTable<MM2AtomTypeRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
};

struct OutofplaneRecord {
    std::int32_t Key = 0;
    std::int32_t FirstType = 0; // the first number of the pair as written
    double ForceConstant = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblOutofplane : public CqvRecordTable<OutofplaneRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
};

struct ElectronRecord {
    std::int32_t Key = 0;
    double DBondLength = 0.0;
    std::int32_t Quality = 0;
};
class CqvTblElectron : public CqvRecordTable<ElectronRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
    const Record* FindParameters(int t1, int t2, int t3) { return FindKey(MakeTripleKey(t1, t2, t3)); }
};

struct MM2ConstantsRecord {
    double Value = 0.0;
    std::int32_t Quality = 0;
    std::string Description;
};
class CqvTblMM2Constants : public CqvRecordTable<MM2ConstantsRecord> {
public:
    using CqvRecordTable::CqvRecordTable;
    void GetColumnNames(std::vector<std::string>& names) const override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
};
