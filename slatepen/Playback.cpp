/*
 * Steps through the canvas's drawing records with two counters: position, the next record to
 * replay, and sliderPos, what the slider shows. Commands, slider moves and Esc go through the
 * canvas's sequencer, so during an animation's pause they wait. Playing is a timer that replays
 * one record at a time until the count is reached. Closing restores the canvas's drawing state and
 * leaves the deletion of the dialog to a later task.
 */
#include "slatepen/Playback.h"

#include <algorithm>

#include "compat/ui/Timers.h"
#include "slatepen/Canvas.h"
#include "slatepen/Commands.h"

namespace slatepen {
namespace {
// The timer is the dialog's own; it runs on the canvas's window handle under an id of its own.
constexpr std::uintptr_t kTimerId = 200 + kPlaybackTimer;
} // namespace

CPlaybackDlg::CPlaybackDlg(CCanvasWnd& c) : canvas(&c) {}

CPlaybackDlg::~CPlaybackDlg() {
    // The timer's callback holds this object, so the timer must not outlive it; the canvas must
    // still exist here.
    compat::ui::KillTimer(canvas->Window(), kTimerId);
}

void CPlaybackDlg::SetSlider(int pos) {
    sliderPos = std::clamp(pos, 0, sliderMax);
    if (onSlider) onSlider();
}

void CPlaybackDlg::OnInitDialog() {
    position = 0;
    // Set before SetSlider, which clamps to it and tells the window.
    sliderMax = static_cast<int>(canvas->count);
    SetSlider(0);
}

void CPlaybackDlg::OnCommand(int id) {
    canvas->Work().Run([this, id] {
        switch (id) {
        case cmd::kToStart:
            OnToStart();
            break;
        case cmd::kPlay:
            OnPlay();
            break;
        case cmd::kToEnd:
            OnToEnd();
            break;
        case cmd::kClosePlayback:
            OnClose();
            break;
        default:
            break;
        }
    });
}

void CPlaybackDlg::OnToStart() {
    position = 0;
    SetSlider(0);
    canvas->Invalidate();
    canvas->ResetDrawState();
}

void CPlaybackDlg::OnPlay() {
    // At the end, Play only rewinds, and a second Play starts. An empty list always stops here, as
    // 0 >= 0.
    if (position >= static_cast<int>(canvas->count)) {
        OnToStart();
        return;
    }
    savedCursor = canvas->frame->GetCursorPos();
    playing_ = true;
    compat::ui::SetTimer(canvas->Window(), kTimerId, 20, [this](compat::ui::WindowHandle, std::uintptr_t) {
        canvas->Work().Tick([this] { OnTimer(); });
    });
}

// One record with its animation per tick; the animation's pauses hold the next tick back.
void CPlaybackDlg::OnTimer() {
    if (!playing_ || stepping_) return;
    stepping_ = true;
    const unsigned from = static_cast<unsigned>(position);
    canvas->ReplayRecords(from, from + 1, true, [this] {
        stepping_ = false;
        ++position;
        SetSlider(position);
        if (position >= static_cast<int>(canvas->count)) Pause();
    });
}

void CPlaybackDlg::Pause() {
    compat::ui::KillTimer(canvas->Window(), kTimerId);
    playing_ = false;
    position = sliderPos;
    canvas->frame->SetCursorPos(savedCursor);
}

bool CPlaybackDlg::OnEscape() {
    canvas->Work().Run([this] { Pause(); });
    return true;
}

void CPlaybackDlg::OnToEnd() {
    canvas->ReplayRecords(0, canvas->count, false);
    position = static_cast<int>(canvas->count);
    SetSlider(position);
}

void CPlaybackDlg::OnHScroll(int newPosition) {
    canvas->Work().Run([this, newPosition] {
        const int p = std::clamp(newPosition, 0, sliderMax);
        sliderPos = p;
        // A drawn record cannot be taken back, so moving back repaints and replays from the start,
        // while moving forward adds the missing records: from 10 to 4 replays 0 to 3, then on to 7
        // replays 4 to 6.
        if (p < position) {
            canvas->Invalidate();
            canvas->Update();
            canvas->ReplayRecords(0, static_cast<unsigned>(p), false);
        } else {
            canvas->ReplayRecords(static_cast<unsigned>(position), static_cast<unsigned>(p), false);
        }
        position = p;
    });
}

void CPlaybackDlg::OnClose() {
    compat::ui::KillTimer(canvas->Window(), kTimerId);
    playing_ = false;
    CCanvasWnd* c = canvas;
    c->frame->ClosePlayback(*this);
    c->frame->ToggleToolBars();
    c->Update();
    c->playbackDlg = nullptr;
    c->Invalidate();
    c->RestoreDrawState();
    // The dialog goes once this call has returned.
    std::weak_ptr<bool> alive = c->Alive();
    compat::ui::PostTask([c, alive] {
        // A new dialog opened before this task runs makes playbackDlg non-null and is left alone.
        if (!alive.expired() && !c->playbackDlg) c->playback.reset();
    });
}

} // namespace slatepen
