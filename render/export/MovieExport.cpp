#include "render/export/MovieExport.h"

#include <memory>
#include <string>

#include "compat/gdi/Gdi.h"
#include "compat/text/Text.h"
#include "compat/ui/Dialog.h"
#include "compat/ui/MessageBox.h"
#include "hvutil/MatrixTemplate3D.h"
#include "platform/FourCC.h"
#include "render/GLModelView.h"
#include "render/ImageHelpers.h"
#include "render/ModelDynView.h"
#include "render/export/AVIMovie.h"
#include "render/export/OffscreenPicture.h"

namespace {

constexpr ErrCode kTaskCancelled = 3;
constexpr ErrCode kTaskNoBitmap = 1;
constexpr int kStatusLine = 1244;
constexpr int kProgressBar = 1243;

// Turns the view one step, renders frame and appends it: 0, kTaskNoBitmap or the movie's error. `cancelled`
// is asked once more after the (long) rendering, before the frame is written.
ErrCode MakeFrame(MovieJob& job, const bool& cancelled) {
    ModelDynView* main = job.view->GetMainDynView();
    if (!main) return kTaskNoBitmap;
    hv::MatrixTemplate3D<double> turn;
    turn.RotateAboutLine(Point3D(0, 0, 0), job.axis, job.step);
    main->MultiplyTransform(turn);
    std::unique_ptr<compat::gdi::Bitmap> bitmap =
        job.pictures ? job.pictures->Render(job.resolution, nullptr, false)
                     : job.view->RenderToDIB(job.selectionOnly, job.resolution, nullptr, false);
    if (!bitmap) return kTaskNoBitmap;
    if (cancelled) return kTaskCancelled;
    return job.movie->AppendFrame(*bitmap);
}

// The progress dialog: each idle call makes one frame, until all are made, one fails or Cancel was pressed.
class MovieProgress : public compat::ui::DialogHandler {
public:
    explicit MovieProgress(MovieJob& job) : job_(job) {}
    void OnInit(compat::ui::Dialog& dialog) override { dialog.caption = u"Save AVI Movie"; }
    bool OnIdle(compat::ui::Dialog& dialog) override {
        if (next_ >= job_.frames) return Finish(dialog, 0);
        if (cancelled_) return Finish(dialog, kTaskCancelled);
        if (compat::ui::Control* status = dialog.FindControl(kStatusLine))
            status->text = MovieProgressText(next_, job_.frames);
        if (compat::ui::Control* bar = dialog.FindControl(kProgressBar))
            bar->position = barValue_ / job_.frames;
        if (const ErrCode err = MakeFrame(job_, cancelled_)) return Finish(dialog, err);
        barValue_ += 100;
        ++next_;
        return true;
    }
    // Cancel only raises the flag; the frame under way decides when to stop.
    void OnCommand(compat::ui::Dialog&, int id) override {
        if (id == compat::ui::IDCANCEL) cancelled_ = true;
    }
    ErrCode result = 0;

private:
    bool Finish(compat::ui::Dialog& dialog, ErrCode code) {
        result = code;
        dialog.End(compat::ui::IDOK);
        return false;
    }
    MovieJob& job_;
    std::int32_t next_ = 1; // frame 1 was made before the dialog
    std::int32_t barValue_ = 200;
    bool cancelled_ = false;
};

} // namespace

std::u16string MovieProgressText(std::int32_t i, std::int32_t n) {
    return compat::text::Widen("Creating frame " + std::to_string(i + 1) + " of " + std::to_string(n));
}

ErrCode RunMovieJob(MovieJob& job, std::u16string_view path, std::int32_t framesPerSecond) {
    AVIMovie movie(nullptr);
    if (const ErrCode err = movie.Open(path)) return err;
    ModelDynView* main = job.view->GetMainDynView();
    if (!main) return ErrCannotComplete();
    const hv::MatrixTemplate3D<double> saved = main->GetTransform();
    movie.rate = framesPerSecond;
    movie.step = 1;
    job.movie = &movie;
    // The view stays in its picture state for the whole movie: the scene is built for the first frame and
    // drawn again, turned, for every other one.
    PictureRun pictures(*job.view, static_cast<double>(job.resolution) / GetScreenDpi(), job.selectionOnly);
    job.pictures = &pictures;
    // The first frame here: it creates the file and asks for the compressor.
    const bool notCancelled = false;
    ErrCode result = job.frames > 0 ? MakeFrame(job, notCancelled) : 0;
    if (!result && job.frames > 1) {
        MovieProgress progress(job);
        if (compat::ui::RunModalDialog(kProgressDialog, compat::ui::kNoWindow, progress) < 0)
            result = ErrCannotComplete();
        else
            result = progress.result;
    }
    main->SetTransform(saved);
    job.view->InvalidateDynViews();
    job.movie = nullptr;
    job.pictures = nullptr;
    if (!result) result = movie.Close();
    if (result) movie.Discard();
    if (result == kTaskCancelled) return kErrCodeCancelled;
    if (result == kTaskNoBitmap) return ErrCannotComplete();
    return result;
}
