/*
 * Computes a molecular surface by running an external program and reading back the mesh it writes.
 * ComputeSurface turns the model's atoms into input files in a temporary folder, starts the
 * program through the replaceable runner, parses its output with ReadConnollyOutput and removes
 * the files again. The program's path is looked up once and remembered. That lookup, the runner,
 * the time limit and the stop question are function-level statics shared by all surfaces, while
 * the mesh belongs to each surface. Save and Load store the mesh itself, so that a loaded surface
 * can be shown without a new run.
 */
#include "surfaces/ConnollySurface.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "compat/registry/Registry.h"
#include "compat/text/Text.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"
#include "model/containers/HVWStatus.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ParameterSet.h"
#include "platform/Alerts.h"
#include "platform/Cursors.h"
#include "platform/FileIO.h"
#include "platform/HVWVariant.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"

extern char** environ;

namespace {

// The remembered result of the search; while decided is false, the other two members mean nothing
// yet.
struct ProgramLookup {
    bool decided = false;
    bool available = false;
    std::string path;
};

ProgramLookup& Lookup() {
    static ProgramLookup lookup;
    return lookup;
}

// "Installdir" of the program's key in the machine's settings only: a key the user (or anything running as
// the user) can write never names the program that is started.
std::string InstallFolder() {
    for (compat::reg::Hive hive : {compat::reg::Hive::LocalMachine}) {
        compat::reg::Key key;
        if (compat::reg::OpenKey(hive, u"Software\\Halvorne\\Connolly", false, key) != compat::reg::kOk)
            continue;
        compat::reg::Value value;
        // Only a plain string of at most 512 bytes, which is 256 UTF-16 units, is accepted.
        const bool ok = compat::reg::QueryValue(key, u"Installdir", value) == compat::reg::kOk &&
                        value.type == compat::reg::kTypeSz && value.data.size() <= 512;
        compat::reg::CloseKey(key);
        if (!ok) continue;
        std::u16string text;
        // The value holds UTF-16 with the low byte first: the bytes 0x2F and 0x00 make a slash. A
        // single byte left over at the end is ignored.
        for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
            const auto c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
            if (c == 0) break;
            text += c;
        }
        return compat::text::Narrow(text);
    }
    return {};
}

// An absolute path to an executable regular file that only its owner may change.
bool IsTrustedProgram(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

// Ten minutes unless SetTimeLimit changes it. The reference lets the setter write to the same
// object the wait loop reads.
std::chrono::milliseconds& TimeLimit() {
    static std::chrono::milliseconds limit{600000};
    return limit;
}

std::function<bool()>& StopQuestion() {
    static std::function<bool()> stop;
    return stop;
}

// Starts the program with its arguments (no shell) in the working folder and waits in slices; a stop request
// or the time limit ends it.
int SpawnAndWait(const ConnollyProgramRun& run, const std::function<bool()>& stop, std::string& message) {
    // The strings are complete before any pointer to them is taken, since adding one later could
    // move them. They have to live until posix_spawn returns.
    std::vector<std::string> argv = {run.program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child changes its folder. The file names among its arguments have no path and are
    // found because of this.
    posix_spawn_file_actions_addchdir_np(&actions, run.workingFolder.c_str());
    // With its input at the null device, the program meets the end of the input instead of waiting
    // for keys.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report it through errno. The result
    // -1 means that nothing was started; ComputeSurface tells it apart from 1, a started run that
    // failed or was stopped, and 0, success.
    if (rc != 0) {
        message = std::strerror(rc);
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 at once while the child still runs, so the loop goes on
        // to the time limit and the stop question.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
            message = WIFEXITED(status)     ? "ended with exit status " + std::to_string(WEXITSTATUS(status))
                      : WIFSIGNALED(status) ? "was ended by signal " + std::to_string(WTERMSIG(status))
                                            : "ended abnormally";
            return 1;
        }
        const bool late = std::chrono::steady_clock::now() - start > TimeLimit();
        // The kill signal cannot be caught or ignored, so the blocking wait after it ends soon and
        // collects the child, which would otherwise stay behind as a zombie. Once the limit has
        // passed, the stop question is no longer asked.
        if (late || (stop && stop())) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // ComputeSurface compares the message with the word "stopped" to stay silent after a
            // user's stop, so the two places must keep the same text.
            message = late ? "took longer than its time limit and was stopped" : "stopped";
            return 1;
        }
        // The pause sets the pace: stop is asked at most about twenty times a second, and the
        // program's end is noticed up to some 50 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

ConnollyRunner& Runner() {
    static ConnollyRunner runner = SpawnAndWait;
    return runner;
}

// Creates the file exclusively and writes the text.
bool WriteNewFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    // A write may take only part of the text, so the loop carries on from where it ended. An error
    // leaves done short of the size, and the result is false.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == text.size();
}

std::string Fixed(double v) {
    return hv::DoubleToString(v, "%f");
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
bool SameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Formatted-input reading of the output file.
class Scanner {
public:
    // Only a view is kept, so the text has to outlive the scanner.
    explicit Scanner(std::string_view text) : text_(text) {}
    // On failure the position stays where it was and the caller gives up.
    template <class T> bool Next(T& v) {
        const std::size_t used = hv::ScanNumber(text_.substr(pos_), v);
        if (!used) return false;
        pos_ += used;
        return true;
    }
    std::size_t Remaining() const { return text_.size() - pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Reads three counts, then the vertex, edge and face records. On failure the mesh can already hold
// part of the data, so the caller has to clear it.
bool ReadConnollyOutput(std::string_view text, SurfaceMesh& mesh) {
    Scanner in(text);
    // At two characters a number, a vertex of 12 numbers takes 24, an edge of 5 takes 10 and a
    // face of 9 takes 18. For 3 vertices, 3 edges and 1 face that makes 72 + 30 + 18 = 120. The
    // sum is taken in 64 bits, where int counts cannot overflow it, and it comes before the
    // reserve so that a damaged count cannot ask for huge memory.
    int v = 0, e = 0, f = 0;
    if (!in.Next(v) || !in.Next(e) || !in.Next(f)) return false;
    // Every record takes at least two characters a number: a count the text cannot hold is damage.
    if (v < 0 || e < 0 || f < 0 ||
        std::uint64_t(v) * 24 + std::uint64_t(e) * 10 + std::uint64_t(f) * 18 > in.Remaining() + 1)
        return false;
    mesh.vertices.reserve(static_cast<std::size_t>(v));
    for (int i = 0; i < v; ++i) {
        // Six numbers make the two points of the vertex; the three reals and three integers after
        // them are read only to get past them.
        double p[6], skip;
        int iskip;
        for (double& x : p)
            if (!in.Next(x)) return false;
        for (int k = 0; k < 3; ++k)
            if (!in.Next(skip)) return false;
        for (int k = 0; k < 3; ++k)
            if (!in.Next(iskip)) return false;
        mesh.AddVertex(Point3D(p[0], p[1], p[2]), Point3D(p[3], p[4], p[5]));
    }
    // The edges are not used, but they have to be read to reach the faces.
    for (int i = 0; i < e; ++i) {
        int x;
        for (int k = 0; k < 5; ++k)
            if (!in.Next(x)) return false;
    }
    for (int i = 0; i < f; ++i) {
        // Only the fourth to sixth of the nine numbers are used. They are the corners, and 1, 2, 3
        // become the indices 0, 1, 2.
        int x[9];
        for (int& y : x)
            if (!in.Next(y)) return false;
        // Vertex numbers are one-based and must name a vertex read above.
        for (int k = 3; k < 6; ++k)
            if (x[k] < 1 || x[k] > v) return false;
        mesh.AddIndexTriple(x[3] - 1, x[4] - 1, x[5] - 1);
    }
    return true;
}

void ConnollySurface::ResetProgramLookup() {
    Lookup() = ProgramLookup{};
}

// Looks up the path on the first call only. Later changes to the setting or the file go unnoticed
// until ResetProgramLookup is called.
std::string ConnollySurface::GetProgramPath() {
    ProgramLookup& l = Lookup();
    if (!l.decided) {
        std::string folder = InstallFolder();
        // Both kinds of slash are trimmed, so "/opt/tool//" leads to "/opt/tool/MSRoll.exe".
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        l.path = folder + "/MSRoll.exe";
        l.available = IsTrustedProgram(l.path);
        l.decided = true;
    }
    return l.path;
}

bool ConnollySurface::IsProgramAvailable() {
    // Called for its effect: it fills the lookup that the next line reads.
    GetProgramPath();
    return Lookup().available;
}

void ConnollySurface::SetRunner(ConnollyRunner runner) {
    // An empty runner brings back the real one, so Runner always holds something that can be
    // called.
    Runner() = runner ? std::move(runner) : ConnollyRunner(SpawnAndWait);
}

void ConnollySurface::SetTimeLimit(std::chrono::milliseconds limit) {
    TimeLimit() = limit;
}

void ConnollySurface::SetStopQuestion(std::function<bool()> stop) {
    StopQuestion() = std::move(stop);
}

void ConnollySurface::Assign(const ConnollySurface& other) {
    if (this == &other) return;
    IVeranthSurface::operator=(other);
    mesh_ = other.mesh_;
}

// The snapshot is built from the surface as it stands, so it has to be taken before the change it
// is to undo.
std::unique_ptr<ActionMeta> ConnollySurface::MakeSnapshot() {
    return std::make_unique<UndoModifyConSurface>(GetModel(), *this);
}

void ConnollySurface::RecordUndo() {
    if (GetModel() && GetModel()->IsRecordingUndo()) GetModel()->RecordUndo(MakeSnapshot());
}

bool ConnollySurface::ApplyColors() {
    // The single colour goes on first, so whatever ColorMesh leaves untouched still has a defined
    // colour.
    mesh_.SetColor(ColorRGBAf::FromColorRef(GetColor(false)));
    ColorMesh(mesh_);
    return true;
}

// As long as this object has not run the program, a visible surface is marked valid before the
// base class decides what to do.
void ConnollySurface::RecomputeIfShown() {
    if (IsVisible() && !IsGeometryValid() && !ranProgram_) StoreGeometryValid(true);
    IVeranthSurface::RecomputeIfShown();
}

bool ConnollySurface::Compute() {
    if (!GetModel() || computeBlocked_) return false;
    return ComputeSurface();
}

bool ConnollySurface::ComputeSurface() {
    // The old mesh goes first, so each failure below leaves an empty surface rather than an
    // outdated one.
    mesh_.Clear();
    std::vector<Atom*> atoms;
    for (Atom* atom : GetModel()->GetAtoms())
        if (atom && !GetExcludedAtoms().count(atom)) atoms.push_back(atom);
    // Without atoms to cover, the empty mesh is the right result and the program is not started.
    if (atoms.empty()) return true;

    std::vector<const AtomTypeEntry*> types;
    // A single atom without a type is enough to leave out both type files and their arguments for
    // the whole run.
    bool untyped = false;
    for (Atom* atom : atoms) {
        const AtomTypeEntry* type = atom->GetAtomType();
        if (!type) {
            untyped = true;
            continue;
        }
        bool known = false;
        for (const AtomTypeEntry* t : types)
            known = known || SameNameNoCase(t->Name, type->Name);
        if (!known) types.push_back(type);
    }
    // Both texts get one line for each distinct type. For carbon the first holds a star, C, 6 and
    // C, separated by tabs. A symbol missing from the element table gets a covalent radius of 0,
    // and without a periodic table the number is 0.
    std::string pat, rad;
    for (const AtomTypeEntry* t : types) {
        const int number =
            hv::gPeriodicTable ? hv::gPeriodicTable->LookupSymbol(t->Symbol, nullptr, true) : 0;
        const CqvTblElement::Record* e = gElementTable ? gElementTable->FindBySymbol(t->Symbol) : nullptr;
        pat += "*\t" + t->Symbol + "\t" + std::to_string(number) + "\t" + t->Symbol + "\n";
        rad += std::to_string(number) + "\t" + Fixed(t->VDW) + "\t" + Fixed(e ? e->CovRad : 0.0) + "\t" +
               t->Symbol + "\n";
    }
    std::string pdb = "REMARK    Temporary PDB file for MSRoll\n";
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Atom* a = atoms[i];
        const std::string label = a->GetAtomType() ? a->GetAtomType()->Symbol : a->GetSymbol();
        const Point3D& p = a->GetXYZ();
        char line[160];
        // The columns have fixed widths: a coordinate takes eight characters with three decimals,
        // so 1.5 is written as three spaces and 1.500. Atoms are numbered from 1, and snprintf
        // cuts an overlong line instead of running past the buffer.
        std::snprintf(line, sizeof line,
                      "HETATM%5d  %-2s               %8.3f%8.3f%8.3f  1.00  0.00              \n",
                      static_cast<int>(i + 1), label.c_str(), p.x, p.y, p.z);
        pdb += line;
    }
    pdb += "END\n";

    // Checked before the folder is made, so returning here leaves nothing to clean up.
    if (!IsProgramAvailable()) {
        ShowErrorMessage(u"Could not find the path to MSRoll.exe in the registry.", 16);
        return false;
    }
    // A private folder of an unguessable name holds the files; the program is given their plain names.
    const char* tmp = std::getenv("TMPDIR");
    // A relative or missing TMPDIR falls back to /tmp. Trailing slashes are dropped, since the
    // name added below brings its own.
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    folder += "/veranth-surface-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        ShowErrorMessage(u"There was a problem launching MSRoll.", 16);
        return false;
    }
    char pid[16];
    // Eight hexadecimal digits: process 4660 gives the base name "veranth.00001234".
    std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(::getpid()));
    const std::string base = std::string("veranth.") + pid;
    const std::string names[4] = {base + ".pdb", base + ".pat", base + ".rad", base + ".pol"};
    auto inFolder = [&](const std::string& name) { return folder + "/" + name; };
    WriteNewFile(inFolder(names[0]), pdb);
    const bool typed = !untyped;
    if (typed) {
        WriteNewFile(inFolder(names[1]), pat);
        WriteNewFile(inFolder(names[2]), rad);
    }
    // A higher resolution gives a smaller value: 0 gives 1.1, 50 gives 0.725 and 100 gives 0.35.
    const double fineness = 1.1 - (GetResolution() / 100.0) * (1.1 - 0.35);
    ConnollyProgramRun run;
    run.program = GetProgramPath();
    run.workingFolder = folder;
    run.args = {"-p", Fixed(GetProbeRadius()), "-f", Fixed(fineness), "-m", names[0]};
    if (typed) run.args.insert(run.args.end(), {"-r", names[2], "-y", names[1]});
    run.args.insert(run.args.end(), {"-t", names[3]});

    // There is no return between here and ShowArrowCursor below, so both the cursor and the files
    // are cleaned up whatever the outcome.
    SetCursorById(32514);
    // Set before the run, so a failed or stopped attempt counts as well for RecomputeIfShown.
    ranProgram_ = true;
    std::string message;
    bool result = false;
    // The status window shows once the program has run for its delay; every slice of the wait repaints it
    // and takes its input, and its Stop ends the program as the injected question does.
    HVWStatus status;
    status.SetText(u"Computing Surface...");
    status.SetTitle(u"Computation");
    status.SetProgress(-1);
    // Runs once in each slice of the wait and moves the progress along before it answers. It
    // refers to the status window, which therefore has to outlive the run.
    const std::function<bool()> stop = [&status] {
        status.SetPosition(status.GetPosition() + 1);
        return status.IsStopRequested() || (StopQuestion() && StopQuestion()());
    };
    // A program that could not be started, and one that started but failed, are told apart.
    if (const int ran = Runner()(run, stop, message); ran < 0) {
        ShowErrorMessage(u"There was a problem launching MSRoll.", 16);
    } else if (ran > 0) {
        if (message != "stopped")
            ShowErrorMessage(compat::text::FromUtf8("MSRoll started but " + message + "."), 16);
    } else {
        // If the file cannot be opened, the text stays empty, and the missing counts are then
        // reported as a reading problem.
        std::string output;
        if (std::FILE* f = std::fopen(inFolder(names[3]).c_str(), "rb")) {
            char buf[65536];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                output.append(buf, n);
            std::fclose(f);
        }
        result = ReadConnollyOutput(output, mesh_);
        if (!result) {
            mesh_.Clear();
            ShowErrorMessage(u"There was a problem reading the output from MSRoll.", 16);
        }
    }
    // The files go first because rmdir removes only an empty folder. Names that were never written
    // merely make unlink fail, which does no harm.
    for (const std::string& name : names)
        ::unlink(inFolder(name).c_str());
    ::rmdir(folder.c_str());
    ShowArrowCursor();
    return result;
}

// Load reads the fields in this same order, so a change here needs its match there.
ErrCode ConnollySurface::Save(HVWStorageRecord& r) const {
    if (ErrCode err = WriteLengthPrefixedString(r, "Connolly")) return err;
    if (ErrCode err = WriteByte(r, IsVisible() ? 1 : 0)) return err;
    if (ErrCode err = WriteByte(r, static_cast<std::uint8_t>(GetColorMapping()))) return err;
    if (ErrCode err = WriteColourWords(r, GetColor(false))) return err;
    // A count of zero: Load skips as many variants as this number says before it reads the mesh.
    if (ErrCode err = WriteLong(0, r)) return err;
    return mesh_.Write(r);
}

ErrCode ConnollySurface::Load(HVWStorageRecord& r) {
    const ComputeBlock block(*this);
    std::string tag;
    std::uint8_t visible = 0, mapping = 0;
    std::uint32_t colour = 0;
    if (ErrCode err = ReadLengthPrefixedString(r, tag)) return err;
    if (ErrCode err = ReadByteFlag(r, visible)) return err;
    if (ErrCode err = ReadByteFlag(r, mapping)) return err;
    if (ErrCode err = ReadColourWords(r, colour)) return err;
    // A record with another tag is no error: the surface stays as it was, and reading stops after
    // the colour.
    if (tag != "Connolly") return 0;
    SetColor(colour, false, true);
    SetColorMapping(mapping, true);
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, r)) return err;
    if (count < 0) return ErrInvalidData();
    for (std::int32_t i = 0; i < count; ++i) {
        HVWVariant skipped;
        if (ErrCode err = skipped.Read(r)) return err;
    }
    // Read into a local mesh first, so a read error leaves the present mesh in place.
    SurfaceMesh mesh;
    if (ErrCode err = mesh.Read(r)) return err;
    mesh_ = std::move(mesh);
    // The stored mesh is shown as it was stored; the program runs again only when the user shows the surface
    // after a change.
    if (visible) {
        // The order matters: the geometry has to count as valid before the surface becomes
        // visible.
        StoreGeometryValid(true);
        SetVisible(true);
    }
    return 0;
}
