#pragma once
// The browser host: the screen on a canvas of the page, the mouse, touch,
// the keyboard and gamepads as the joystick and keys, the beeper through
// Web Audio, and pacing by the virtual clock. Built only by emscripten
// (tools/web.sh); only files in this folder include emscripten's headers.
//
// The program's routines poll in loops that never return to the browser.
// Built with ASYNCIFY, frame() sleeps (hands the page back to the browser,
// which paints the canvas and delivers input events) whenever the virtual
// clock runs ahead of real time, as the window host sleeps.

#include <memory>
#include <string>

#include "platform/host.hpp"

namespace cw {

class ScriptHost;

// The live host for the page. With `replay`, the input comes from that
// script host's steps instead of the devices, at full speed, while the
// canvas, the sound and the data disk work as in a live session: the
// browser test runs the same script here and natively.
std::unique_ptr<Host> makeWebHost(ScriptHost* replay = nullptr);

// Whether the page asked the program to end (it is being closed); the
// next input call then throws WindowClosed.
bool webPageClosing();

}  // namespace cw
