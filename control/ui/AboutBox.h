// The About window (command 57664, the control's About method): the version, links to the maker's support
// page, home page and e-mail address, and an OK button, shown modally over its owner. Enter and OK end it
// with 1, Escape with 2. The three addresses are settings of the section "Preference" ("Support Page",
// "Home Page", "E-mail"); a link opens in the desktop's browser or mail program only when its address is
// an https address or a plain e-mail address.
#pragma once

#include <string>

#include "compat/ui/Window.h"

// The About window's size in pixels (the About picture's).
constexpr int kAboutWidth = 418, kAboutHeight = 346;
constexpr int kAboutSupportLink = 101, kAboutHomeLink = 102, kAboutMailLink = 103;

struct AboutLinks {
    std::u16string support, home, email;
    static AboutLinks FromSettings();
};

// The address a link opens: the https page itself, "mailto:" and the address for the e-mail link; empty
// when the setting is neither (nothing is opened then).
std::string AboutLinkTarget(const std::u16string& text, bool email);

// Shows the About window with the version text over `owner`; 1 (OK, Enter) or 2 (Escape, closed).
int ShowAboutBox(const std::string& version, compat::ui::WindowHandle owner);

// Installs the About window as the application's About command.
void InstallAboutBox();
