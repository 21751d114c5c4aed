// R-groups: a molecule's table of named groups of alternative substituents. Atoms of elements 229 ("R")
// and 220 ("A") refer to a group by their label, which is the group's name. Every value of a group is a
// superatom whose inner molecule is the substituent and whose links name its attachment points (clip atoms,
// element 243, in the inner molecule).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSuperatom.h"

class hvArchive;
struct mkCompareContext;
class mkMolecule;

// Hydrogen codes of a value.
inline constexpr std::int32_t kmkRValueHNotGiven = -1;
inline constexpr std::int32_t kmkRValueImplicitH = 0;
inline constexpr std::int32_t kmkRValueExplicitH = 1;

class mkRGroup : public mkObject {
public:
    explicit mkRGroup(std::int32_t attachCount = 0);
    mkRGroup(const mkRGroup& other);
    mkRGroup& operator=(const mkRGroup& other);
    ~mkRGroup() override;

    void Serialize(hvArchive& archive) override;
    bool IsValid() const override;

    int GetNumValues() const { return static_cast<int>(m_values.size()); }
    std::int32_t GetAttachCount() const { return m_attachCount; }
    const mkSuperatom& GetValue(int i) const { return m_values[static_cast<std::size_t>(i)]; }
    mkSuperatom& GetValue(int i) { return m_values[static_cast<std::size_t>(i)]; }
    std::uint32_t GetTag(int i) const { return m_tags[static_cast<std::size_t>(i)]; }
    int GetNumTags() const { return static_cast<int>(m_tags.size()); }
    // The value's hydrogen code; -1 when none was kept for it.
    std::int32_t GetHCode(int i) const;
    const std::map<std::uint32_t, int>& GetTagMap() const { return m_tagToValue; }

    // Appends a value and returns its index. The first value fixes the number of attachment points; a
    // value with another number throws std::runtime_error("R-value has unexpected number of attachment
    // points") and changes nothing. With take the value's inner molecule, anchor and links move in, and
    // the caller's superatom is left empty.
    int AddValue(mkSuperatom& value, std::uint32_t tag, std::int32_t hCode, bool take);
    // Empties the values, tags and tag map; the attachment count and the hydrogen codes stay.
    void ClearValues();
    // Exchanges attachment count, values, tags and tag map with the temporary group.
    void TakeContents(mkRGroup other);
    // Appends copies of the other group's values and tags and empties the tag map.
    void AppendValues(const mkRGroup& other, bool take);
    // Each value checked as an atom of the molecule (may be null); the first error goes to the destination.
    bool Validate(const mkMolecule* molecule, mkErrDest errors) const;

    // Three-way order: attachment count, tags, value count, then the values' member comparison under the
    // context's settings (the core's default context when null); hydrogen codes and the tag map take no
    // part.
    int Compare(const mkRGroup& other, mkCompareContext* context = nullptr) const;
    // Writes the value lines of the group to the core output (at most `limit` values).
    void Dump(int limit, bool header) const;
    // The text of one link of a value: the four atom numbers and the SMILES of the value.
    static std::string FormatLink(const mkSuperatom& value, const mkSuperatomLink& link);

private:
    friend class mkRGroupTable;

    std::int32_t m_attachCount = 0;
    std::vector<mkSuperatom> m_values;
    std::vector<std::uint32_t> m_tags;
    std::vector<std::int32_t> m_hCodes;
    std::map<std::uint32_t, int> m_tagToValue;
};

class mkRGroupTable : public mkObject {
public:
    using SetPair = std::pair<mkSet, mkSet>;

    mkRGroupTable();
    mkRGroupTable(const mkRGroupTable& other);
    mkRGroupTable& operator=(const mkRGroupTable& other);
    ~mkRGroupTable() override;

    void Serialize(hvArchive& archive) override;
    bool IsValid() const override;

    int GetNumGroups() const { return static_cast<int>(m_groups.size()); }
    // The number must be below the group count.
    const mkRGroup& GetRGroup(int group) const { return m_groups[static_cast<std::size_t>(group)]; }
    mkRGroup& GetRGroup(int group) { return m_groups[static_cast<std::size_t>(group)]; }
    // The group's name; for a number without one the name of the lowest-numbered group; empty for a
    // table without groups.
    const std::string& GetName(int group) const;
    // The number of the group of that name (an empty name looks for "R"); -1 when none.
    int FindRGroup(const std::string& name) const;
    // The number of the group of that name, created empty when there is none.
    int AddRGroup(const std::string& name);
    // A name that no group of this table has, nor of `other` when given: the prefix of group 0's name
    // followed by the next free number after group 0's number.
    std::string MakeUniqueName(const mkRGroupTable* other = nullptr) const;
    // Renames one group (empty names stand for "R"), relabelling the R atoms inside the values.
    void Rename(std::string from, std::string to);
    void RenameRGroups(const std::map<std::string, std::string>& names);
    // Adds the other table's groups: a name this table lacks becomes a new group, an existing name pools
    // the values. With take the other table is left empty. Tie sets follow their groups' new numbers.
    void Merge(mkRGroupTable& other, bool take);
    void Clear();
    // The counts agree, every group finds itself by name and passes its check, every tie set has at least
    // two members below the group count.
    bool Validate(const mkMolecule* molecule, mkErrDest errors) const;

    int GetTotalValues() const;
    int GetNumTies() const { return static_cast<int>(m_ties.size()); }
    const mkSet& GetTie(int i) const { return m_ties[static_cast<std::size_t>(i)]; }
    void AddTie(const mkSet& tie) { m_ties.push_back(tie); }
    // The first tie set holding the group; -1 when none.
    int FindTie(int group) const;
    std::map<std::int32_t, SetPair>& SetPairs() { return m_setPairs; }
    const std::map<std::int32_t, SetPair>& SetPairs() const { return m_setPairs; }
    const std::map<std::int32_t, std::string>& NumberToName() const { return m_numToName; }
    const std::map<std::string, std::int32_t>& NameToNumber() const { return m_nameToNum; }

    // Three-way order: the name maps, the group count (as a difference), the groups, the tie sets and the
    // set pairs; 0 when equal.
    int Compare(const mkRGroupTable& other) const;
    // Compare, then the groups under the context's settings; on a difference the context (when given)
    // gets the report "Difference in R-Group Tables" and a difference of kind 40.
    int CompareMembers(const mkRGroupTable& other, mkCompareContext* context) const;
    // Writes the table to the core output, at most `limit` values per group.
    void Dump(int limit) const;

private:
    void ReadFrom(hvArchive& archive);
    void WriteTo(hvArchive& archive);

    std::map<std::int32_t, std::string> m_numToName;
    std::map<std::string, std::int32_t> m_nameToNum;
    std::vector<mkRGroup> m_groups;
    std::vector<mkSet> m_ties;
    std::map<std::int32_t, SetPair> m_setPairs;
};

// Splits an R-group name into prefix and number ("R12": "R", 12; "Ra": "R", 80; "R_c": "R_", 82; "A":
// "A", -1). False for names that do not start with R or A or have neither digits nor one character.
bool mkParseRGroupName(const std::string& name, std::string& prefix, int& number);
// Gives every R atom (elements 229 and 220) of the molecule whose label is a key its new name, nested
// tables included; returns how many atoms of the molecule itself were relabelled.
int mkRenameRGroupLabels(mkMolecule& molecule, const std::map<std::string, std::string>& names);
// The incoming groups of tie sets that the target table matches only in part.
mkSet mkRGroupTieClashSet(const mkRGroupTable& incoming, const mkRGroupTable& target);
