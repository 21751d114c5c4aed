// Writers of V2000 property lines that pack entries, and of the S-group, 3D-feature and maker lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/sketch/ffTextError.h"

struct MDLSGroup;
struct MDL3DFeature;
class MDLConnTab;

// The error of a table that a V2000 connection table cannot hold: more than 999 atoms or bonds, or a value
// too wide for its column. The molfile writer then writes V3000 instead.
class MDLV2000LimitError : public ffTextError {
public:
    explicit MDLV2000LimitError(const std::string& message) : ffTextError(message, -1, std::string()) {}
};

// One family of property lines with entries (atom number, value), eight to a line.
class MDLPropertyList {
public:
    explicit MDLPropertyList(std::string tag, int extraValues = 1, int entriesPerLine = 8)
        : m_tag(std::move(tag)), m_extraValues(extraValues), m_entriesPerLine(entriesPerLine) {}

    void Add(std::int32_t atom, std::int32_t value);
    // "M  " + tag + count + entries per line; empty without entries.
    std::string Write(const std::string& lineEnd) const;

private:
    std::string m_tag;
    int m_extraValues;
    int m_entriesPerLine;
    std::vector<std::int32_t> m_values;
};

std::string WriteV2000SGroupLines(const std::vector<MDLSGroup>& groups, const std::string& lineEnd);
// Throws ffTextError "Incomplete specification of basis objects for 3D feature." for a basis of the wrong
// size.
std::string WriteV2000FeatureLines(const std::vector<MDL3DFeature>& features, const std::string& lineEnd);
std::string WriteV2000ExtensionLines(const MDLConnTab& table, const std::string& lineEnd);
// The display part of an "M  SDD" line after the S-group number and its blank (also the V3000 FIELDDISP).
std::string MDLDataDisplayText(const MDLSGroup& group);
// A header line as written: line breaks replaced by blanks, cut to 80 characters.
std::string MDLHeaderLine(const std::string& text);
