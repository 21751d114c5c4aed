// Record files of the annotation program, with the same bytes as their side file: read into the table and
// drawn on an off-screen canvas, undone once and written again.
#include <cstdint>
#include <cstdlib>

#include "compat/ui/Timers.h"
#include "slatepen/Offscreen.h"
#include "slatepen/Records.h"
#include "slatepen/SideFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace slatepen;
    static OffscreenHost host({64, 48});
    static MemoryTextBox box;
    ResetDrawStates();
    Records().MarkAllEmpty();
    CCanvasWnd canvas(host, box, 1);
    canvas.OnCreate();
    canvas.PrepareBitmaps(nullptr);
    canvas.CaptureScreen();
    const unsigned n = DecodeRecordFile(data, size, Records());
    canvas.texts = DecodeSideFile({reinterpret_cast<const char*>(data), size});
    canvas.count = n;
    canvas.ReplayRecords(0, n, false);
    canvas.OnUndo();
    const std::vector<std::uint8_t> written = EncodeRecordFile(Records(), canvas.count);
    if (written.size() != 24u * canvas.count) std::abort();
    compat::ui::ResetTimers();
    return 0;
}
