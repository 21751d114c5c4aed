// convert3d: converts structures to 3D through the control's own road and writes them as an SD file.
//
//   convert3d [--data FOLDER] [--time-limit SECONDS] [--no-hydrogens] [--check] [--cip] [--kekulize]
//             INPUT > OUTPUT.sdf
//
// INPUT is a SMILES file (one structure per line, a name may follow), a molfile or an SD file; "-" reads
// standard input as SMILES. Each structure is read by the formats' readers, taken into a fresh model by its
// import with conversion (and, unless --no-hydrogens, the model's automatic hydrogens), and written from the
// model's core molecule by the molfile writer. Every input structure gives one output record, in order; its
// data item "convert3d" is "ok", or the reason the structure gave nothing. Exits 0 when every structure
// converted, 1 when any failed, 2 on a usage or input error. --check turns conversion checking on and adds
// the model's report as the item "report"; --cip adds the chemistry core's CIP labels of the atoms before
// and after conversion ("cip_in", "cip_out": "serial:label" words; "serial:?" for a stereocentre the input
// leaves open, whose place in 3D is the build's pick, and for an atom whose label the analysis's time limit
// left undecided, so that a missing label is not read as "no centre"). --kekulize keeps
// the input's coordinates (no conversion) and has the model's own Kekule pass order the delocalised bonds
// again before writing.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkMolecule.h"
#include "control/module/CoreStartup.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ModelObjectSet.h"
#include "model/containers/ProcessSwitches.h"
#include "model/containers/ViewableModel.h"
#include "parameters/ParameterSet.h"

namespace {

struct Input {
    std::string name;
    std::unique_ptr<mkMolecule> molecule;
    std::string error; // why it could not be read
};

std::vector<Input> ReadSmilesLines(std::istream& in) {
    std::vector<Input> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string smiles;
        if (!(words >> smiles)) continue;
        Input input;
        std::getline(words >> std::ws, input.name);
        try {
            input.molecule.reset(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        } catch (const std::exception& e) {
            input.error = std::string("unreadable SMILES: ") + e.what();
        }
        if (!input.molecule && input.error.empty()) input.error = "unreadable SMILES";
        out.push_back(std::move(input));
    }
    return out;
}

std::vector<Input> ReadSDRecords(std::istream& in) {
    std::vector<Input> out;
    SDFileScanner scanner(in, false);
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind != SDFileScanner::kMolfile) continue;
        Input input;
        try {
            if (scanner.GetMolFile())
                input.molecule.reset(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Throw));
        } catch (const std::exception& e) {
            input.error = std::string("unreadable molfile: ") + e.what();
        }
        if (input.molecule) input.name = input.molecule->m_name;
        if (!input.molecule && input.error.empty()) input.error = "unreadable molfile";
        out.push_back(std::move(input));
    }
    return out;
}

// "serial:label" for every atom with a CIP label; "serial:?" for every atom the analysis stopped before
// deciding and for every stereocentre whose configuration the structure leaves open (a SMILES without @
// there, a drawing without a wedge, a 3D build's pick at a centre its source left open).
std::string CipLabels(mkMolecule& molecule) {
    std::string out;
    try {
        cipDescriptorAnalysis analysis(&molecule);
        // The analysis that also ranks the centres without a configuration finds the open ones: a code of
        // "no configuration given", or one still undetermined at the end, whose ligands differ only by the
        // configurations of other open centres (the middle carbon of an open pentane-2,3,4-triol) or that
        // the time limit left undecided. An axis (an allene, a hindered biaryl) left open keeps no mark, as
        // from RDKit, which lists centres only.
        cipDescriptorAnalysis candidates(&molecule, 1);
        // A centre given a configuration whose ligands still differ only by an open centre's configuration
        // (one end of a 1,4-disubstituted cyclohexane given, the other not) stays undetermined there: its
        // label is open too.
        auto leftOpen = [&](int atom) {
            const int code = candidates.GetAtomCode(atom), parity = analysis.GetAtomParity(atom);
            if (candidates.IsAxialUnit(atom)) return false;
            if (parity == 1 || parity == 2) return code == kcipUndetermined;
            return code == kcipOpenEven || code == kcipOpenOdd || code == kcipUndetermined;
        };
        for (int i = 0; i < molecule.GetNA(); ++i) {
            std::string label = analysis.GetAtomDescriptorText(i);
            if (label.empty() && (analysis.IsAtomUndecided(i) || leftOpen(i))) label = "?";
            if (!label.empty()) out += (out.empty() ? "" : " ") + std::to_string(i + 1) + ":" + label;
        }
    } catch (const std::exception& e) {
        out = std::string("error: ") + e.what();
    }
    return out;
}

struct Extras {
    bool cip = false;
    // The model's own Kekule pass orders the delocalised bonds again after an import that keeps the input's
    // coordinates.
    bool kekulize = false;
    std::string cipIn;
    std::string cipOut;
    std::string report;
};

std::string Converted(Input& input, bool hydrogens, std::string& status, Extras& extras) {
    if (!input.molecule) {
        status = input.error;
        return {};
    }
    if (extras.cip) extras.cipIn = CipLabels(*input.molecule);
    ViewableModel model;
    model.GetBuildingOptionsRecord().autoRectify = hydrogens;
    if (!model.ImportMkMolecule(input.molecule.get(), extras.kekulize ? 2 : 1, 0, false)) {
        status =
            model.GetImportFailure().empty() ? "nothing was taken into the model" : model.GetImportFailure();
        return {};
    }
    if (extras.kekulize) {
        try {
            KekulizeDelocalizedBonds(&model);
        } catch (const std::exception& e) {
            status = std::string("the Kekule pass failed: ") + e.what();
            return {};
        }
    }
    std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(nullptr, true, false));
    if (!core) {
        status = "the model gave no core molecule";
        return {};
    }
    core->m_name = input.name;
    status = "ok";
    extras.report = model.GetName();
    for (char& c : extras.report)
        if (c == '\n' || c == '\r') c = ' '; // one line: a blank line would end the SD data item
    if (extras.cip) extras.cipOut = CipLabels(*core);
    return MDLMolFile::FromMolecule(*core).WriteText(kMDLExportOptions);
}

void Usage() {
    std::cerr << "usage: convert3d [--data FOLDER] [--time-limit SECONDS] [--no-hydrogens] [--check] [--cip] "
                 "[--kekulize] INPUT\n";
}

} // namespace

int main(int argc, char** argv) {
    std::string data = VERANTH_DATA_FOLDER;
    std::string path;
    bool hydrogens = true;
    bool cip = false;
    bool kekulize = false;
    ConvertOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--time-limit" && i + 1 < argc) {
            options.timeLimitSeconds = std::stod(argv[++i]);
        } else if (arg == "--no-hydrogens") {
            hydrogens = false;
        } else if (arg == "--check") {
            GetProcessSwitches().checkConversionQuality = true;
        } else if (arg == "--cip") {
            cip = true;
        } else if (arg == "--kekulize") {
            kekulize = true;
        } else if (path.empty() && (arg == "-" || arg.rfind("--", 0) != 0)) {
            path = arg;
        } else {
            Usage();
            return 2;
        }
    }
    if (path.empty()) {
        Usage();
        return 2;
    }

    hv::gPeriodicTable->EnsureLoaded();
    InstallCoreServices();
    InstallModelAtomTyping();
    SetStructureConversionOptions(options);
    // The control's own parameter set: its substructures and the folder's ring templates come with it. The
    // ring-template store reports unreadable files on standard output; that goes to the error stream here, so
    // that standard output holds nothing but the SD records.
    std::cout.flush();
    std::fflush(stdout);
    const int savedOut = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    CqvParamters::Initialize(data, false, CreateVrtParameters);
    std::cout.flush();
    std::fflush(stdout);
    if (savedOut >= 0) {
        ::dup2(savedOut, STDOUT_FILENO);
        ::close(savedOut);
    }

    std::vector<Input> inputs;
    const bool smiles = path == "-" || path.size() < 4 ||
                        (path.substr(path.size() - 4) != ".sdf" && path.substr(path.size() - 4) != ".mol");
    if (path == "-") {
        inputs = ReadSmilesLines(std::cin);
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "convert3d: cannot read " << path << "\n";
            return 2;
        }
        inputs = smiles ? ReadSmilesLines(in) : ReadSDRecords(in);
    }
    int failed = 0;
    for (Input& input : inputs) {
        std::string status;
        Extras extras;
        extras.cip = cip;
        extras.kekulize = kekulize;
        std::string molfile = Converted(input, hydrogens, status, extras);
        if (molfile.empty()) {
            ++failed;
            molfile = input.name + "\n  convert3d\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
        }
        std::cout << molfile << "> <convert3d>\n" << status << "\n\n";
        if (GetProcessSwitches().checkConversionQuality)
            std::cout << "> <report>\n" << extras.report << "\n\n";
        if (cip)
            std::cout << "> <cip_in>\n" << extras.cipIn << "\n\n> <cip_out>\n" << extras.cipOut << "\n\n";
        std::cout << "$$$$\n";
    }
    DestroyParameterSet();
    return failed ? 1 : 0;
}
