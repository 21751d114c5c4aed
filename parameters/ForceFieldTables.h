// The force-field parameter tables of the data folder (bond stretching, angle bending, torsions, conjugated
// pi systems, van der Waals interactions, per-type constants, out-of-plane bending, electronegativity
// corrections, global constants), keyed by the type numbers of the atoms involved packed into one integer
// so that a bond, angle or torsion and its reverse find the same row.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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

// The natural length of a bond between atoms of a conjugated pi system at its bond order (1, 1.5, 2 or 3),
// from its length at pi order 1 (the bond table's: a double bond's, which the second pi bond of a triple
// bond leaves as it is): longer by `dLength`, the pi-system table's change per unit of order, for every unit
// the order falls short of 2 (3 for a triple bond). An unset change (-181) takes an eighth of the length per
// unit.
double LengthAtBondOrder(double length, double dLength, double order, bool triple);

// Rows kept by value in file order; the first row of a key wins. The first row of every key is indexed
// once the rows are read, so that a lookup costs the same in a table of a thousand rows as in one of ten.
template <class RecordType> class CqvRecordTable : public IqvReader {
public:
    using Record = RecordType;
    using IqvReader::IqvReader;

    void Clear(int) override {
        rows_.clear();
        firstOfKey_.clear();
        indexedRows_ = 0;
    }
    const std::vector<Record>& GetRows() {
        EnsureLoaded();
        return rows_;
    }

protected:
    const Record* FindKey(int key) {
        EnsureLoaded();
        if (indexedRows_ != rows_.size()) {
            firstOfKey_.clear();
            for (std::size_t i = 0; i < rows_.size(); ++i)
                firstOfKey_.emplace(rows_[i].Key, i);
            indexedRows_ = rows_.size();
        }
        const auto found = firstOfKey_.find(key);
        return found == firstOfKey_.end() ? nullptr : &rows_[found->second];
    }
    std::vector<Record> rows_;

private:
    std::unordered_map<int, std::size_t> firstOfKey_;
    std::size_t indexedRows_ = 0;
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
