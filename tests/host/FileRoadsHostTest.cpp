// The roads a file takes into the control a page hosts: the page's SRC on a web server, a "data:" address
// and the Data property. Every format opens by every road as it opens from a file beside the page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Encodings.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerShell.h"
#include "tests/support/PictureCompare.h"

namespace {

const std::string kOutside = VERANTH_OUTSIDE_DATA;

// A web server on 127.0.0.1 that answers every request with one body, until it is destroyed.
class OneFileServer {
public:
    explicit OneFileServer(std::string body) : body_(std::move(body)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneFileServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string Url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                const ssize_t n = poll(&q, 1, 2000) > 0 ? recv(c, buffer, sizeof buffer, 0) : 0;
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body_;
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            close(c);
        }
    }
    std::string body_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FileRoadsHost : public HostFixture {
protected:
    FileRoadsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // A page whose object carries the one page key given.
    std::string Page(const std::string& name, const std::string& key, const std::string& value) {
        const std::string page = dir_ + "/" + name + ".html";
        std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                               "width=\"320\" height=\"240\">\n<param name=\""
                            << key << "\" value=\"" << value << "\">\n</object></body></html>\n";
        return page;
    }
};

// A protein (gemmi counts its atoms), a ligand as PDB and the same ligand as Maestro text (the control's
// own save: Open Babel's Maestro text leaves out the chain columns the reader needs): the SRC of a web
// server, a "data:" address and a Data put give the atoms a local file gives.
TEST_F(FileRoadsHost, ProteinsOpenByEveryRoad) {
    const std::string ligand = kOutside + "/pdb/00T_ideal_het.pdb", maestro = dir_ + "/saved.mae";
    std::ofstream(dir_ + "/ligand.pdb", std::ios::binary) << ReadFileBytes(ligand);
    ASSERT_EQ(
        RunPath(Page("ligand", "SRC", "ligand.pdb"), {"--save", maestro, "chemical/x-schrodinger-maestro"}),
        0)
        << err.str();
    struct Case {
        std::string name, mime, path;
        int atoms; // gemmi's count of the protein's sites; the ligand's 22 atoms as the PDB file lists them
    };
    const Case cases[] = {
        {"caf.pdb", "chemical/x-pdb", kOutside + "/pdb/1DRF.pdb", 1788},
        {"ligand.pdb", "chemical/x-pdb", ligand, 22},
        {"ligand.mae", "chemical/x-schrodinger-maestro", maestro, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ReadFileBytes(c.path);
        ASSERT_FALSE(bytes.empty());
        const std::string want = "Atoms.Count = " + std::to_string(c.atoms) + "\n";
        std::ofstream(dir_ + "/" + c.name, std::ios::binary) << bytes;
        ASSERT_EQ(RunPath(Page("local", "SRC", c.name), {"Atoms.Count"}), 0) << err.str();
        EXPECT_EQ(out.str(), want) << "from the file beside the page";

        OneFileServer server(bytes);
        EXPECT_EQ(RunPath(Page("web", "SRC", server.Url(c.name)), {"Atoms.Count"}), 0) << err.str();
        EXPECT_EQ(out.str(), want) << "by SRC from the web server";

        std::string b64;
        Base64Encode(bytes, b64, false, 0);
        EXPECT_EQ(RunPath(Page("data", "DATAURL", "data:" + c.mime + ";base64," + b64), {"Atoms.Count"}), 0)
            << err.str();
        EXPECT_EQ(out.str(), want) << "by a data: address";

        std::ofstream(dir_ + "/ethanol.smi") << "CCO";
        EXPECT_EQ(RunPath(Page("put", "SRC", "ethanol.smi"),
                          {"Data(\"" + c.mime + "\")=@" + dir_ + "/" + c.name, "Atoms.Count"}),
                  0)
            << err.str();
        EXPECT_EQ(out.str(), want) << "by a Data put";
    }
}

// The ligand's PDB text moved by `shift` Angstrom along x.
std::string ShiftedLigand(double shift) {
    std::istringstream lines(ReadFileBytes(kOutside + "/pdb/00T_ideal_het.pdb"));
    std::string text, line;
    while (std::getline(lines, line)) {
        if (line.rfind("HETATM", 0) == 0 || line.rfind("ATOM", 0) == 0) {
            char x[16];
            std::snprintf(x, sizeof x, "%8.3f", std::atof(line.substr(30, 8).c_str()) + shift);
            line.replace(30, 8, x);
        }
        text += line + "\n";
    }
    return text;
}

// The mean x coordinate of the atoms of a molfile (V2000 or V3000) or of a PDB text's atom records; NaN when
// there are none.
double MeanX(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    double sum = 0;
    int atoms = 0, v2000 = 0, row = 0;
    bool inAtoms = false;
    while (std::getline(lines, line)) {
        ++row;
        if (row == 4 && line.find("V2000") != std::string::npos) v2000 = std::atoi(line.substr(0, 3).c_str());
        if (line.rfind("M  V30 BEGIN ATOM", 0) == 0 || line.rfind("M  V30 END ATOM", 0) == 0) {
            inAtoms = line[7] == 'B';
        } else if (inAtoms) {
            std::istringstream words(line.substr(7));
            std::string index, element;
            double x = NAN;
            if (words >> index >> element >> x) {
                sum += x;
                ++atoms;
            }
        } else if (line.rfind("HETATM", 0) == 0 || line.rfind("ATOM", 0) == 0) {
            sum += std::atof(line.substr(30, 8).c_str());
            ++atoms;
        } else if (row > 4 && row <= 4 + v2000) {
            sum += std::atof(line.substr(0, 10).c_str());
            ++atoms;
        }
    }
    return atoms ? sum / atoms : NAN;
}

// A ligand 750 A from the origin saved as Mol2 and mmCIF opens again where it was (and Open Babel reads the
// Mol2 there too); at 12,000 A the Mol2 save, whose coordinate fields are ten characters wide, is refused,
// while mmCIF, whose fields have no width, keeps it. A MOPAC z-matrix with a 491 A bond opens and its save
// opens again.
TEST_F(FileRoadsHost, WhatASaveWritesOpensAgain) {
    const std::string molfile = "GetData \"chemical/x-mdl-molfile\"";
    struct Case {
        double shift;
        const char *mime, *extension;
        bool refused;
    };
    const Case cases[] = {
        {750, "chemical/x-sybylmol2", "mol2", false},
        {750, "chemical/x-mmcif", "cif", false},
        {12000, "chemical/x-sybylmol2", "mol2", true},
        {12000, "chemical/x-mmcif", "cif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " at " + std::to_string(c.shift));
        std::ofstream(dir_ + "/far.pdb") << ShiftedLigand(c.shift);
        const std::string saved = dir_ + "/far." + c.extension;
        std::filesystem::remove(saved);
        const int status = RunPath(Page("far", "SRC", "far.pdb"), {"--save", saved, c.mime});
        if (c.refused) {
            EXPECT_EQ(status, 1) << out.str();
            EXPECT_FALSE(std::filesystem::exists(saved));
            continue;
        }
        ASSERT_EQ(status, 0) << err.str();
        ASSERT_EQ(RunPath(Page("again", "SRC", "far." + std::string(c.extension)), {"Atoms.Count", molfile}),
                  0)
            << err.str();
        EXPECT_EQ(out.str().rfind("Atoms.Count = 22\n", 0), 0u) << out.str();
        EXPECT_NEAR(MeanX(StepAnswer(out.str(), molfile)), MeanX(ShiftedLigand(c.shift)), 2e-3);
        if (std::string(c.extension) == "mol2" && peershell::HaveTool("obabel")) {
            const std::string peer =
                peershell::Shell("obabel -imol2 " + peershell::Quoted(saved) + " -omol 2>/dev/null");
            EXPECT_NEAR(MeanX(peer), MeanX(ShiftedLigand(c.shift)), 2e-3) << peer;
        }
    }
    std::string zMatrix;
    Base64Decode("CgoKOSA0OTEgMSAxMjAKOQozCjk=", zMatrix, false);
    std::ofstream(dir_ + "/long.mop") << zMatrix;
    ASSERT_EQ(
        RunPath(Page("long", "SRC", "long.mop"), {"--save", dir_ + "/again.mop", "chemical/x-mopac-input"}),
        0)
        << err.str();
    EXPECT_EQ(RunPath(Page("long_again", "SRC", "again.mop"), {"Atoms.Count"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 4\n");
}

// A writer that refuses the model (the ligand 12,000 A from the origin, beyond what a PDB or Mol2 coordinate
// column holds) says what it refused and why, through --save and through the control's and the selection's
// GetData, and no file is written; "no filter writes it" stays for a type that no filter writes.
TEST_F(FileRoadsHost, ARefusingWritersMessageReachesTheHost) {
    std::ofstream(dir_ + "/far.pdb") << ShiftedLigand(12000);
    const std::string saved = dir_ + "/far.out";
    const std::string noWriter = "the control gave no data of that type (no filter writes it";
    const std::string pdbColumns =
        "GetData: this model can not be saved in this format because the atom "
        "\"N19\" of residue 00T 1 of chain A lies at 11997.870, which the 8 columns "
        "of a PDB coordinate cannot hold (-999.999 to 9999.999)";
    const std::string mol2Fields = "this model can not be saved in this format because atom 1 lies too far "
                                   "from the origin for its 10-character coordinate fields";
    struct Case {
        std::vector<std::string> steps;
        std::string says;
    };
    const Case cases[] = {
        {{"--save", saved, "chemical/x-pdb"}, pdbColumns},
        {{"--save", saved, "chemical/x-sybylmol2"}, mol2Fields},
        {{"GetData \"chemical/x-sybylmol2\""}, mol2Fields},
        {{"Selection.GetData(\"chemical/x-sybylmol2\")"}, mol2Fields},
        {{"--save", saved, "chemical/x-gaussian-cube"}, noWriter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.back());
        EXPECT_EQ(RunPath(Page("far", "SRC", "far.pdb"), c.steps), 1) << out.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        if (c.says != noWriter) EXPECT_EQ(err.str().find(noWriter), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
}

// An outside file with a part cut out loads with a warning that names the part, or ends in an error naming
// the file and the line; never a silent success. Open Babel counts 41 atoms and 43 bonds in the whole Mol2
// file.
TEST_F(FileRoadsHost, DamagedFilesSayWhatIsMissing) {
    std::string mol2;
    {
        std::istringstream lines(ReadFileBytes(kOutside + "/mol2/mol24.mol2"));
        bool bonds = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("@<TRIPOS>", 0) == 0) bonds = line.rfind("@<TRIPOS>BOND", 0) == 0;
            if (!bonds) mol2 += line + "\n";
        }
    }
    std::string cutPdb = ReadFileBytes(kOutside + "/pdb/00T_ideal_het.pdb");
    {
        std::size_t at = 0;
        for (int line = 1; line < 10; ++line)
            at = cutPdb.find('\n', at) + 1;
        cutPdb.resize(at + 40);
    }
    struct Case {
        const char* name;
        std::string text;
        int atoms;
        const char* said;
    };
    const Case cases[] = {
        {"nobonds.mol2", mol2, 41,
         "was read with a change: line 1: the molecule's 43 bonds are missing: it has no "
         "@<TRIPOS>BOND section"},
        // Cut in the middle of its tenth atom record: nine atoms, and the place named.
        {"cut.pdb", cutPdb, 9,
         "line 10: the atom record is cut short before the end of its coordinates (column 54): the atom is "
         "left out; line 10: the file ends here, inside its atom records and without an END record"},
        {"vectors.mop", "PM6\ncrystal\n\nTv 10.0 1 0.0 1 0.0 1\nTv 0.0 1 10.0 1 0.0 1\n", -1,
         "the number of atoms cannot be read because  it is less than 1 (Line Number 4; \"Tv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ + "/" + c.name, std::ios::binary) << c.text;
        RunPath(Page("damaged", "SRC", c.name), {"Atoms.Count"});
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("the file \"" + std::string(c.name) + "\""), std::string::npos) << err.str();
        if (c.atoms >= 0) EXPECT_EQ(out.str(), "Atoms.Count = " + std::to_string(c.atoms) + "\n");
    }
}

// Data of a type no filter reads leaves the page's model as it was and says so.
TEST_F(FileRoadsHost, DataOfATypeNoFilterReadsIsRefusedWithAMessage) {
    std::ofstream(dir_ + "/ethanol.smi") << "CCO";
    const std::string mime = "chemical/x-nothing-known";
    EXPECT_EQ(RunPath(Page("put", "SRC", "ethanol.smi"),
                      {"Data(\"" + mime + "\")=\"InChI=1S/CH4/h1H4\"", "Atoms.Count"}),
              1);
    EXPECT_EQ(out.str(), "Atoms.Count = 9\n");
    EXPECT_NE(err.str().find(mime + ": this control reads no data of this type"), std::string::npos)
        << err.str();
}

// The line of a peer's output that is an InChI (its warnings and counts around it left out).
std::string InChILine(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("InChI=", 0) == 0) return line;
    return "no InChI in: " + output;
}

// An InChI opens by each road (a Data put, a .inchi file, a file of another name with MIMETYPE) and is
// built in 3D. Open Babel judges the saved molfile: its InChI of our molfile equals its InChI of its own
// reading of the source (constitution, charge, stereo), and the atoms are those Open Babel reads with
// their hydrogens.
TEST_F(FileRoadsHost, InChIOpensByEveryRoadAsTheSourceSays) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is not installed";
    const char* const inchis[] = {
        "InChI=1S/CH4/h1H4",
        "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1", // L-alanine
        "InChI=1S/C4H10O/c1-3-4(2)5/h4-5H,3H2,1-2H3/t4-/m1/s1",        // (R)-butan-2-ol
        "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3+",                    // (E)-but-2-ene
        "InChI=1S/C2H4O2/c1-2(3)4/h1H3,(H,3,4)/p-1",                   // acetate
        "InChI=1S/C4H12N/c1-5(2,3)4/h1-4H3/q+1",                       // tetramethylammonium
    };
    std::ofstream(dir_ + "/ethanol.smi") << "CCO";
    const std::string saved = dir_ + "/saved.mol";
    for (const char* inchi : inchis) {
        SCOPED_TRACE(inchi);
        std::ofstream(dir_ + "/source.inchi") << inchi << "\n";
        const std::string peerInchi = InChILine(
            peershell::Shell("obabel -iinchi " + peershell::Quoted(dir_ + "/source.inchi") + " -oinchi"));
        std::string peerAtoms =
            peershell::Shell("obabel -iinchi " + peershell::Quoted(dir_ + "/source.inchi") +
                             " -h -otxt --append atoms 2>/dev/null");
        peerAtoms.resize(std::min(peerAtoms.find_first_of("\n "), peerAtoms.size()));
        ASSERT_EQ(peerInchi.rfind("InChI=1S/", 0), 0u) << peerInchi;
        std::ofstream(dir_ + "/source.txt") << inchi << "\n";
        const std::string typed = dir_ + "/typed.html";
        std::ofstream(typed) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                                "width=\"320\" height=\"240\">\n<param name=\"MIMETYPE\" "
                                "value=\"chemical/x-inchi\">\n<param name=\"SRC\" value=\"source.txt\">\n"
                                "</object></body></html>\n";
        struct Road {
            const char* name;
            std::string page;
            std::vector<std::string> steps;
        };
        const Road roads[] = {
            {"Data",
             Page("put", "SRC", "ethanol.smi"),
             {"Data(\"chemical/x-inchi\")=\"" + std::string(inchi) + "\""}},
            {".inchi file", Page("file", "SRC", "source.inchi"), {}},
            {"MIMETYPE", typed, {}},
        };
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            std::filesystem::remove(saved);
            std::vector<std::string> steps = road.steps;
            for (const char* step : {"Atoms.Count", "--save", saved.c_str(), "chemical/x-mdl-molfile"})
                steps.push_back(step);
            ASSERT_EQ(RunPath(road.page, steps), 0) << err.str();
            EXPECT_EQ(out.str().rfind("Atoms.Count = " + peerAtoms + "\n", 0), 0u) << out.str() << err.str();
            EXPECT_EQ(InChILine(peershell::Shell("obabel -imol " + peershell::Quoted(saved) + " -oinchi")),
                      peerInchi);
            // Built in 3D: some atom lies off the plane z = 0 (methane's five atoms too).
            std::ifstream molfile(saved);
            std::string line;
            double maxZ = 0;
            for (int i = 0; std::getline(molfile, line); ++i)
                if (i >= 4 && line.size() > 30 && line.find("M  ") != 0)
                    maxZ = std::max(maxZ, std::abs(std::atof(line.substr(20, 10).c_str())));
            EXPECT_GT(maxZ, 0.1);
        }
    }
}

// A file whose extension names a format it is not in: when the extension's filters refuse it, the filters
// that recognise its content read it, and the control says which did. The atoms are those the peers read;
// content that no filter recognises keeps the extension filter's reason.
TEST_F(FileRoadsHost, AFileInAnotherFormatThanItsExtensionIsReadByItsContent) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is not installed";
    const std::string ligand = kOutside + "/pdb/00T_ideal_het.pdb", mol2 = kOutside + "/mol2/culgi_00.mol2";
    const std::string molfile =
        peershell::Shell("obabel -ipdb " + peershell::Quoted(ligand) + " -omol 2>/dev/null");
    struct Case {
        const char* name;
        std::string bytes;
        const char* readAs; // the filter named; empty: the read fails with the reason given
        int atoms;          // Open Babel's count for the molfile; gemmi's and RDKit's for the others
    };
    const Case cases[] = {
        {"molfile.pdb", molfile.substr(0, molfile.rfind("M  END") + 7), "MDL MolFile", 22},
        {"ligand.mol", ReadFileBytes(ligand), "Protein Data Bank", 22},
        {"tripos.pdb", ReadFileBytes(mol2), "SYBYL2", 34},
        {"nothing.pdb", "no structure here\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ + "/" + c.name, std::ios::binary) << c.bytes;
        // The host's status is 1 either way: the control showed a message.
        EXPECT_EQ(RunPath(Page("mismatch", "SRC", c.name), {"Atoms.Count"}), 1);
        if (!*c.readAs) {
            EXPECT_NE(err.str().find("no atoms or header records were found"), std::string::npos)
                << err.str();
            continue;
        }
        EXPECT_EQ(out.str(), "Atoms.Count = " + std::to_string(c.atoms) + "\n") << err.str();
        EXPECT_NE(err.str().find("The file \"" + std::string(c.name) + "\" was read as " + c.readAs),
                  std::string::npos)
            << err.str();
    }
}

// The values of a checkpoint's array (its label from the line's start, the values on the lines after).
std::vector<double> CheckpointArray(const std::string& text, const std::string& label) {
    std::vector<double> values;
    std::istringstream lines(text);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0]))) {
            if (in) break;
            in = line.rfind(label, 0) == 0;
            continue;
        }
        std::istringstream words(line);
        for (double v = 0; in && words >> v;)
            values.push_back(v);
    }
    return values;
}

// A total-density cube made by hand from a checkpoint's atoms (bohr): a Gaussian blob on each atom, weighted
// by its atomic number, over a grid of 14 points a side that reaches 4 bohr past the atoms.
std::string DensityCubeOf(const std::string& checkpoint) {
    const std::vector<double> z = CheckpointArray(checkpoint, "Atomic numbers");
    const std::vector<double> xyz = CheckpointArray(checkpoint, "Current cartesian coordinates");
    double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
    for (std::size_t k = 0; k < xyz.size(); ++k)
        low[k % 3] = std::min(low[k % 3], xyz[k] - 4), high[k % 3] = std::max(high[k % 3], xyz[k] + 4);
    constexpr int kPoints = 14;
    double step[3];
    char line[160];
    std::string cube = "Made from a checkpoint's atoms\nTotal SCF Density\n";
    std::snprintf(line, sizeof line, "%5zu %12.6f %12.6f %12.6f\n", z.size(), low[0], low[1], low[2]);
    cube += line;
    for (int a = 0; a < 3; ++a) {
        step[a] = (high[a] - low[a]) / (kPoints - 1);
        std::snprintf(line, sizeof line, "%5d %12.6f %12.6f %12.6f\n", kPoints, a == 0 ? step[a] : 0.0,
                      a == 1 ? step[a] : 0.0, a == 2 ? step[a] : 0.0);
        cube += line;
    }
    for (std::size_t k = 0; k < z.size(); ++k) {
        std::snprintf(line, sizeof line, "%5d %12.6f %12.6f %12.6f %12.6f\n", static_cast<int>(z[k]), z[k],
                      xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]);
        cube += line;
    }
    for (int i = 0; i < kPoints; ++i)
        for (int j = 0; j < kPoints; ++j)
            for (int k = 0; k < kPoints; ++k) {
                const double p[3] = {low[0] + i * step[0], low[1] + j * step[1], low[2] + k * step[2]};
                double rho = 0;
                for (std::size_t n = 0; n < z.size(); ++n) {
                    double r2 = 0;
                    for (int a = 0; a < 3; ++a)
                        r2 += (p[a] - xyz[3 * n + a]) * (p[a] - xyz[3 * n + a]);
                    rho += z[n] * std::exp(-r2);
                }
                std::snprintf(line, sizeof line, " %12.5E%s", rho,
                              k % 6 == 5 || k == kPoints - 1 ? "\n" : "");
                cube += line;
            }
    return cube;
}

// A checkpoint (its orbitals) and a cube made from another checkpoint's atoms (its grid, shown as the file
// opens) open the same by SRC, by a "data:" address and by a Data put: the same atoms where cclib reads them
// in the checkpoint, the same groups, surfaces and orbitals, and the same picture.
TEST_F(FileRoadsHost, CalculationFilesOpenTheSameByEveryRoad) {
    const std::string dvb = kOutside + "/fchk/basicGaussian09_dvb_sp.fchk";
    const std::string water = kOutside + "/fchk/basicGaussian09_water_mp2.fchk";
    const std::string homo = "Surfaces.Item(3).Orbitals.Item(34)";
    struct Case {
        std::string name, mime, bytes, source;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"dvb.fchk",
         "chemical/x-gaussian-checkpoint",
         ReadFileBytes(dvb),
         dvb,
         {"Surfaces.Item(2).Visible", "Surfaces.Item(3).Orbitals.Count",
          "Surfaces.Item(3).Orbitals.CurrentIndex", homo + ".Label", homo + ".Energy"}},
        {"water.cube",
         "chemical/x-gaussian-cube",
         DensityCubeOf(ReadFileBytes(water)),
         water,
         {"Surfaces.Item(2).Visible", "Surfaces.Item(2).Color", "Surfaces.Item(2).DisplayMode"}},
    };
    std::ofstream(dir_ + "/ethanol.smi") << "CCO";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        int status = -1;
        std::string cclib = peershell::Shell(
            "/usr/bin/python3 -W ignore -c \"import cclib, sys; d = cclib.io.ccread(sys.argv[1]); "
            "t = cclib.parser.utils.PeriodicTable(); xyz = d.atomcoords.reshape(-1, len(d.atomnos), 3)[-1]; "
            "print('\\n'.join('%s %.4f %.4f %.4f' % ((t.element[z],) + tuple(p)) "
            "for z, p in zip(d.atomnos, xyz)))\" " +
                peershell::Quoted(c.source),
            &status);
        if (status != 0) cclib.clear(); // without cclib, the roads are held to each other alone
        std::ofstream(dir_ + "/" + c.name, std::ios::binary) << c.bytes;
        std::string b64;
        Base64Encode(c.bytes, b64, false, 0);
        // The atoms as the control holds them, in cclib's form, after the counts and the calculation's steps.
        const std::size_t atoms = CheckpointArray(ReadFileBytes(c.source), "Atomic numbers").size();
        std::vector<std::string> steps = {"ShowToolbar=0", "Atoms.Count", "Groups.Count", "Surfaces.Count"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        for (std::size_t i = 0; i < atoms; ++i)
            for (const char* member : {".Element", ".XYZ.X", ".XYZ.Y", ".XYZ.Z"})
                steps.push_back("Atoms.Item(" + std::to_string(i) + ")" + member);
        const std::string shot = dir_ + "/road.png";
        steps.insert(steps.end(), {"--snapshot", shot});
        std::string first;
        compat::gdi::Bitmap firstPicture;
        const struct {
            std::string road, page, put;
        } roads[] = {
            {"SRC", Page("local", "SRC", c.name), ""},
            {"data:", Page("data", "DATAURL", "data:" + c.mime + ";base64," + b64), ""},
            {"Data put", Page("put", "SRC", "ethanol.smi"),
             "Data(\"" + c.mime + "\")=@" + dir_ + "/" + c.name},
        };
        for (const auto& r : roads) {
            SCOPED_TRACE(r.road);
            std::vector<std::string> run = steps;
            if (!r.put.empty()) run.insert(run.begin(), r.put);
            ASSERT_EQ(RunPath(r.page, run), 0) << err.str();
            std::string held;
            for (std::size_t i = 0; i < atoms; ++i) {
                const std::string atom = "Atoms.Item(" + std::to_string(i) + ")";
                auto value = [&](const char* member) {
                    const std::string answer = StepAnswer(out.str(), atom + member);
                    return answer.substr(0, answer.find('\n'));
                };
                char line[96];
                std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f", value(".Element").c_str(),
                              std::atof(value(".XYZ.X").c_str()), std::atof(value(".XYZ.Y").c_str()),
                              std::atof(value(".XYZ.Z").c_str()));
                held += (i ? "\n" : "") + std::string(line);
            }
            if (!cclib.empty()) EXPECT_EQ(held, cclib) << "the atoms cclib reads";
            compat::gdi::Bitmap picture;
            ASSERT_TRUE(picturecompare::LoadPng(shot, picture));
            if (first.empty()) {
                first = out.str();
                firstPicture = picture;
                continue;
            }
            EXPECT_EQ(out.str(), first) << "as by SRC";
            EXPECT_EQ(picturecompare::DifferentPixels(picture, firstPicture), 0) << "the picture by SRC";
        }
    }
}

} // namespace
