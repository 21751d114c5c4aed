// The connection-table (CT), SMD and MSI ChemNote texts: one intermediate record read from any of the three
// and converted to an exchange document, and the three writers over the same record.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class PLXDocument;
class TextLineReader;

struct CTAtomRecord {
    std::int32_t m_number = 0;
    double m_x = 0.0, m_y = 0.0, m_z = 0.0; // y and z point the exchange document's way
    std::string m_symbol;
    std::int32_t m_type = 255;
    std::int32_t m_isotope = 0;
    std::int32_t m_charge = 0;
    std::int32_t m_radical = 0; // 0 none, 1 singlet, 2 doublet, 3 triplet
    std::int32_t m_hCount = -1;
    std::string m_label;
    bool m_sat = false;
    std::int32_t m_serial = -1;
};

struct CTBondRecord {
    std::int32_t m_number = 0;
    std::int32_t m_atom1 = 0, m_atom2 = 0;
    std::int32_t m_order = 0;   // exchange order bits
    std::int32_t m_display = 0; // exchange display
    std::int32_t m_display2 = 0;
    std::int32_t m_doublePosition = -1; // the exchange double-bond position, -1 none
};

class CTTextReader {
public:
    enum Mode : std::int32_t { kChemNote = 0, kCT = 1, kSMD = 2 };

    // Reads the whole structure in the mode; throws ffTextError.
    CTTextReader(std::istream& stream, std::int32_t mode, char lineEnd);
    // An empty record for writing: the title, the 2D flag and the creating program.
    CTTextReader(std::string title, bool twoD, std::string programName);

    // A new document owned by the caller.
    PLXDocument* ToPLXDocument() const;

    std::string m_title;
    bool m_2D = false;
    std::string m_programName = "HV Plexane";
    double m_bondLength = 30.0;
    std::int32_t m_atomCount = 0;
    std::int32_t m_bondCount = 0;
    std::vector<CTAtomRecord> m_atoms;
    std::vector<CTBondRecord> m_bonds;
    // What the read left out of the file, each with its line (ReadNote): bonds to atoms it lacks.
    std::vector<std::string> m_notes;

private:
    void ReadChemNote(TextLineReader& reader);
    void ReadCT(TextLineReader& reader);
    void ReadSMD(TextLineReader& reader);
    void FixCarbonLabels();
};

// The mass number the SMD mass difference is measured from: the element's most abundant isotope, else its
// average mass. The element must have data.
double CTNominalMass(int element);

std::string WriteCTText(const CTTextReader& record);
std::string WriteSMDText(const CTTextReader& record);
std::string WriteChemNoteText(const CTTextReader& record);
