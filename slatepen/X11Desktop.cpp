/*
 * Passes the desktop operations on to the X11 layer through one shared connection, which Open has
 * to establish before the others can work.
 */
#include "compat/x11/X11.h"
#include "slatepen/Desktop.h"

namespace slatepen {

// The hot keys refer to the connection, so it has to be declared first: it is then built before
// them and destroyed after them.
struct X11Desktop::State {
    compat::x11::Connection connection;
    compat::x11::HotKeys keys{connection};
};

X11Desktop::X11Desktop() : state_(std::make_unique<State>()) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::Open(std::string& error) {
    return state_->connection.Open(error);
}

bool X11Desktop::WindowExists(const std::u16string& title) {
    return compat::x11::FindTopLevelWindow(state_->connection, title) != 0;
}

bool X11Desktop::CaptureScreen(compat::gdi::Bitmap& into, std::string& error) {
    return compat::x11::CaptureRoot(state_->connection, into, error);
}

bool X11Desktop::RegisterHotKey(int id, unsigned modifiers, unsigned key, std::string& error) {
    return state_->keys.Register(id, modifiers, key, error);
}

void X11Desktop::UnregisterHotKey(int id) {
    state_->keys.Unregister(id);
}

std::vector<int> X11Desktop::TakeHotKeys() {
    return state_->keys.TakePressed();
}

} // namespace slatepen
