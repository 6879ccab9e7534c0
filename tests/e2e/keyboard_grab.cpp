// Tells whether some client holds the keyboard grabbed: it tries to grab
// it itself, which the X server refuses while another grab is active (a
// window manager's key bindings are passive grabs and do not count), and
// lets go at once. Built and run by tests/e2e/fullscreen_kept.sh; prints
// "grabbed" or "free".
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "keyboard_grab: cannot open the display\n");
    return 1;
  }
  const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                   GrabModeAsync, CurrentTime);
  if (status == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
  XCloseDisplay(display);
  if (status == GrabSuccess) {
    std::puts("free");
  } else if (status == AlreadyGrabbed) {
    std::puts("grabbed");
  } else {
    std::printf("other %d\n", status);  // frozen, not viewable: neither answer
  }
  return 0;
}
