// The frames of a rotation movie: the view turned one step about an axis before each frame, rendered off
// screen at the frame's size through one port whose scene is built once for the movie, and appended to it.
// The first frame is made where the export is asked for (it opens the file and asks for the compressor); the
// others follow one at a time under the modal progress dialog, on the same thread, so that the view is never
// changed while something else draws it.
#pragma once

#include <cstdint>
#include <string_view>

#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class AVIMovie;
class GLModelView;
class PictureRun;

struct MovieJob {
    GLModelView* view = nullptr;
    bool selectionOnly = false;
    std::int32_t resolution = 48; // dots per inch of the frames
    std::int32_t frames = 0;
    Point3D axis;
    double step = 0; // radians per frame
    AVIMovie* movie = nullptr;
    PictureRun* pictures = nullptr; // the frames' run, one for the whole movie
};

// Writes the movie to the path: 0, 'Cncl' when the user cancels, or an error code; the view's turn comes
// back, and a movie not finished leaves no file.
ErrCode RunMovieJob(MovieJob& job, std::u16string_view path, std::int32_t framesPerSecond);

// The text of the progress dialog's status line while frame i (from 0) of n is made.
std::u16string MovieProgressText(std::int32_t i, std::int32_t n);

// The progress dialog's template.
constexpr int kProgressDialog = 758;
