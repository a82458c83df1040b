#pragma once

// Ending the program from outside: SIGTERM (the desktop session ending, a
// service manager) and SIGINT end Vestra as its own exit does. Every open
// window is closed from the event loop, so the main window records its
// closing, the login writes back what the views hold and the connections
// close in order.

namespace vestra {

// Installs the handlers; call once the application object exists.
void encerrarPorSinal();

} // namespace vestra
