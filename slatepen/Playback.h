// The playback dialog: replays the drawing records on the canvas one by one, the cursor moving to each
// shape and pausing there, with a slider for the position in the record list. Its window (a tool window
// with a menu bar and the slider) shows the state kept here and hands it the user's commands.
#pragma once

#include <functional>

#include "compat/gdi/Gdi.h"

namespace slatepen {

class CCanvasWnd;

class CPlaybackDlg {
public:
    explicit CPlaybackDlg(CCanvasWnd& canvas);
    ~CPlaybackDlg();
    CPlaybackDlg(const CPlaybackDlg&) = delete;
    CPlaybackDlg& operator=(const CPlaybackDlg&) = delete;

    void OnInitDialog();
    // The menu's commands (to the start, play, to the end, close); they run as the canvas's work.
    void OnCommand(int id);
    // The user moved the slider to `position`.
    void OnHScroll(int position);
    // The Esc key while the dialog has the keyboard: pauses; the key is taken.
    bool OnEscape();
    void OnClose();

    void OnToStart();
    void OnPlay();
    void OnToEnd();
    void Pause();
    bool Playing() const { return playing_; }

    CCanvasWnd* canvas;
    int position = 0;
    compat::gdi::Point savedCursor;
    int sliderMax = 0;
    int sliderPos = 0;
    // Called when the slider's position or range changes.
    std::function<void()> onSlider;

private:
    void OnTimer();
    void SetSlider(int pos);
    bool playing_ = false;
    bool stepping_ = false;
};

} // namespace slatepen
