// The molecular (Connolly) surface of a model, computed by the outside surface program: the model's atoms go
// to temporary files in a private folder, the program runs on them (an explicit path and an argument vector,
// no shell) while the control waits in slices that can be stopped and that end at a time limit, and the
// triangulated surface it writes is read back into the mesh. Loading a stored surface never runs the program;
// only an explicit show does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "surfaces/IVeranthSurface.h"

// How the program is started and waited for; tests and hosts may replace it.
struct ConnollyProgramRun {
    std::string program;           // full path of the program
    std::vector<std::string> args; // the arguments, without the program
    std::string workingFolder;     // where its files lie
};
// Runs the program and waits; the result is 0 when it ended by itself with exit status 0, below 0 when it
// could not be started, above 0 when it started but failed (its exit status or signal), ran out of time
// ("took longer ...") or was stopped ("stopped"), with `message` saying which. `stop` is asked between
// waits; a true answer ends the program.
using ConnollyRunner = std::function<int(const ConnollyProgramRun& run, const std::function<bool()>& stop,
                                         std::string& message)>;

class ConnollySurface : public IVeranthSurface {
public:
    ConnollySurface() = default;
    ConnollySurface(const ConnollySurface&) = default;
    ConnollySurface& operator=(const ConnollySurface&) = default;
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }

    bool HasProbeRadius() const override { return IsProgramAvailable(); }
    bool HasColorMapping() const override { return IsProgramAvailable(); }
    bool HasResolution() const override { return IsProgramAvailable(); }
    bool HasData() const override { return true; }
    bool HasSource() const override { return true; }
    // Reads the tag, visibility, mapping and colour, skips the stored values and reads the mesh; a visible
    // stored surface stays hidden until it is shown again (no program runs while loading).
    ErrCode Load(HVWStorageRecord& record) override;
    ErrCode Save(HVWStorageRecord& record) const override;
    void RecordUndo() override;
    bool ApplyColors() override;
    bool Compute() override;
    std::unique_ptr<ActionMeta> MakeSnapshot() override;
    // A stale shown surface runs the program again only when this session ran it for the surface; a mesh
    // read from a file stays as read until the user shows the surface anew.
    void RecomputeIfShown() override;
    void OffsetBy(const Point3D& offset) override {
        for (Point3D& p : mesh_.vertices)
            p = p - offset;
    }
    SurfaceMesh* ResetForStoredMesh() override {
        mesh_.Clear();
        return &mesh_;
    }
    std::size_t CountMeshes() const override { return 1; }
    const SurfaceMesh* GetMesh(std::size_t index) const override { return index == 0 ? &mesh_ : nullptr; }

    // The base assignment plus the mesh.
    void Assign(const ConnollySurface& other);
    // Writes the input files, runs the program and reads its output into the mesh.
    bool ComputeSurface();

    // While a block lives the surface never runs the program (reading stored surfaces).
    class ComputeBlock {
    public:
        explicit ComputeBlock(ConnollySurface& s) : s_(s), was_(s.computeBlocked_) {
            s.computeBlocked_ = true;
        }
        ~ComputeBlock() { s_.computeBlocked_ = was_; }
        ComputeBlock(const ComputeBlock&) = delete;
        ComputeBlock& operator=(const ComputeBlock&) = delete;

    private:
        ConnollySurface& s_;
        bool was_;
    };

    SurfaceMesh& GetSurfaceMesh() { return mesh_; }
    const SurfaceMesh& GetSurfaceMesh() const { return mesh_; }

    // The program: the value "Installdir" of the key "Software\Halvorne\Connolly" under the local machine
    // (else the current user) followed by "MSRoll.exe"; available when that is an executable regular file.
    // Decided once per process (ResetProgramLookup forgets it, for tests).
    static bool IsProgramAvailable();
    static std::string GetProgramPath();
    static void ResetProgramLookup();
    // The runner (default: fork and exec, waiting in 50 ms slices) and the longest wait (default 600 s).
    static void SetRunner(ConnollyRunner runner);
    static void SetTimeLimit(std::chrono::milliseconds limit);
    // The question asked between waits (default: never stop); the status window's stop request answers it.
    static void SetStopQuestion(std::function<bool()> stop);

private:
    SurfaceMesh mesh_;
    bool computeBlocked_ = false;
    bool ranProgram_ = false;
};

using UndoModifyConSurface = UndoModifyObject<ConnollySurface>;

// The output file of the program (vertex, edge and face counts, then the records): reads the vertices with
// normals and the faces as zero-based index triples. False when a record does not parse completely, a count
// is negative or larger than the text can hold, or a face names a vertex that does not exist.
bool ReadConnollyOutput(std::string_view text, SurfaceMesh& mesh);
