/*
 * Builds the text of the host's help. The usage part is a fixed string, while the page keys and
 * the scriptable members are read from the control's own tables, so those lists follow the tables
 * without a change here. Each list is first collected as strings, then broken into lines by
 * AppendWrapped, which must know the last item to leave out its comma.
 */
#include "host/main/HelpText.h"

#include "compat/com/TypeInfo.h"
#include "compat/text/Text.h"
#include "control/ctrl/PageKeys.h"
#include "control/ctrl/TypeLibrary.h"

namespace {

using namespace compat::com;

// Lines of at most about 100 characters, each item followed by ", " except the last.
void AppendWrapped(std::string& out, const std::string& indent, const std::vector<std::string>& items) {
    // A line longer than the indent holds at least one item; the tests below rely on this.
    std::string line = indent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        // The 1 is the space before the item. With 60 characters on the line, an item of 39 with
        // its comma makes 100 and fits, while one of 40 starts a new line. An item too long for
        // any line gets one to itself, because a line still empty is never broken.
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 100) {
            out += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size()) line += " ";
        line += item;
    }
    // Writes the last, partly filled line; an empty list adds nothing, not even a blank line.
    if (line.size() > indent.size()) out += line + "\n";
}

// Shows a member the way a step writes it: a method's arguments follow after spaces, a property's
// stand in parentheses. A method Load with an optional second parameter reads "Load name [type]",
// and an indexed property reads "Item(index)".
std::string MemberText(const MemberInfo& member) {
    std::string text = compat::text::ToUtf8(member.name);
    if (!member.params.empty()) {
        text += member.kind == MemberKind::Method ? " " : "(";
        for (std::size_t i = 0; i < member.params.size(); ++i) {
            if (i > 0) text += member.kind == MemberKind::Method ? " " : ", ";
            const std::string name = compat::text::ToUtf8(member.params[i].name);
            text += member.params[i].optional ? "[" + name + "]" : name;
        }
        if (member.kind == MemberKind::Property) text += ")";
    }
    if (member.kind == MemberKind::Property && member.readOnly) text += " (read-only)";
    return text;
}

} // namespace

std::string HostHelpText() {
    // The options and steps are written by hand, so a change to them must be made here too.
    // Doubled backslashes print as single ones.
    std::string out =
        "usage: veranthhost [--register LIB | --unregister LIB]... [--window] [PAGE.html [STEP...]]\n"
        "--window: the control in a window of the desktop (mouse, right-click menu); without\n"
        "       steps the host runs until the window is closed, and a wait lets the user work it\n"
        "steps: Name.Path=value (a put), Name.Path (a get, printed), \"Method arg ...\" (a call),\n"
        "       --wait MS, --snapshot FILE.png, --save FILE MIME (the control's GetData(MIME) into FILE),\n"
        "       --command ID (a command of the control's menu or toolbar), --click [shift+]X,Y (a left\n"
        "       click on the view), --type TEXT (keys typed; \\n presses Enter, \\e Escape, \\\\ types a "
        "\\),\n"
        "       --mouse EVENT X Y (a mouse event at the page's point X,Y: ldown, lup, ldouble, rdown,\n"
        "       rup, mdown, mup, move or wheel:DELTA; rup also opens the context menu), --key KEY\n"
        "       down|up|press (a letter, a digit or a virtual-key number from 1 to 254, pressed, released\n"
        "       or both), --print FILE.png W H DPI (the control printed on a page of W x H pixels),\n"
        "       --drop FILE X Y (a file dropped on the view at X,Y), --clipboard FORMAT FILE (FILE's\n"
        "       bytes put on the clipboard as text, metafile, enhmetafile or a registered format's name)\n"
        "values: numbers, true/false, \"text\", @file (the file's text) or a member path of the control\n"
        "       (Atoms.Item(0), Atoms.Item(1).XYZ), which passes what it names, objects included\n\n"
        "page keys (<param name=...> of the control's <object>):\n";
    std::vector<std::string> keys;
    for (std::u16string_view key : veranth::pagekeys::AllKeys())
        keys.push_back(compat::text::ToUtf8(key));
    AppendWrapped(out, "  ", keys);
    // AppendWrapped has ended its last line, so the leading newline here leaves a blank line
    // between the two lists.
    out +=
        "\nscriptable members, by interface (the control is IVeranthCtl; its object properties lead to the "
        "others):\n";
    for (const InterfaceInfo* info : veranth::VeranthTypeLibrary().interfaces) {
        // Compares addresses, not names, so the library's list must point to this very object for
        // the events to be left out.
        if (info == &veranth::kIVeranthEvents) continue; // events are sent, not called
        std::vector<std::string> members;
        for (const MemberInfo& member : info->members)
            members.push_back(MemberText(member));
        out += "  " + compat::text::ToUtf8(info->name) + ":\n";
        AppendWrapped(out, "    ", members);
    }
    return out;
}
