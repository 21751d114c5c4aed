// Modeless dialogs built from the module's dialog templates. Such a window has no message loop of its own:
// its owner makes it (hidden), shows it, changes its texts, paints it and lets it take its user's input, each
// by a call, and destroys it. What the owner paints is kept as a picture of the client area; the headless
// backend keeps only that, the desktop backend also shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/ui/Dialog.h"

namespace compat::ui {

class ModelessDialog;

// What the window does with its user's input.
class ModelessHandler {
public:
    virtual ~ModelessHandler() = default;
    // A button was pressed (the close box arrives as IDCANCEL).
    virtual void OnCommand(ModelessDialog& dialog, int id) = 0;
};

class ModelessDialog {
public:
    ModelessDialog(const ModelessDialog&) = delete;
    ModelessDialog& operator=(const ModelessDialog&) = delete;
    ~ModelessDialog();

    int TemplateId() const { return templateId_; }
    const std::u16string& Caption() const { return caption_; }
    // The window in screen pixels; the client area has the template's size.
    const Rect& WindowRect() const { return rect_; }
    int ClientWidth() const { return rect_.Width(); }
    int ClientHeight() const { return rect_.Height(); }
    const std::vector<Control>& Controls() const { return controls_; }
    const Control* FindControl(int id) const;
    bool IsVisible() const { return visible_; }

    void SetCaption(std::u16string_view caption);
    // False when the dialog has no such control.
    bool SetControlText(int id, std::u16string_view text);
    // Centres the text of a static control in its box.
    bool CentreText(int id);
    void Show(bool show);
    // Centres the window over the desktop.
    void Center();

    // The client area's picture: top-down 0xAARRGGBB pixels, ClientWidth() per row; alpha 0 where nothing has
    // been painted since the last erase, so the window's own background shows there.
    std::vector<std::uint32_t>& Picture() { return picture_; }
    const std::vector<std::uint32_t>& Picture() const { return picture_; }
    // Erases the part of the picture (clipped to the client area) to unpainted.
    void Erase(const Rect& area);
    // Shows the part of the picture at once (the owner has painted it).
    void Present(const Rect& area);
    int Presents() const { return presents_; }

    // Lets the window take the input its user has given it since the last call: each button pressed reaches
    // the handler. Other windows of the program take no input meanwhile.
    void TakeInput();
    // What a press of the button does (the desktop backend's buttons and tests call it).
    void Press(int id);

    // For the backend: its window of this dialog.
    void* native = nullptr;

private:
    friend std::unique_ptr<ModelessDialog> CreateModelessDialog(int, WindowHandle, ModelessHandler&);
    ModelessDialog(int templateId, WindowHandle owner, ModelessHandler& handler);

    int templateId_;
    ModelessHandler& handler_;
    std::u16string caption_;
    Rect rect_;
    std::vector<Control> controls_;
    std::vector<std::uint32_t> picture_;
    bool visible_ = false;
    int presents_ = 0;
};

// Makes the (hidden) window of dialog `templateId`; null, with the last-error value set, when there is no
// such template or the backend cannot make the window.
std::unique_ptr<ModelessDialog> CreateModelessDialog(int templateId, WindowHandle owner,
                                                     ModelessHandler& handler);

// The modeless dialogs that exist, oldest first.
std::vector<ModelessDialog*> ModelessDialogs();

} // namespace compat::ui
