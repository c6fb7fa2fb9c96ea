#pragma once

// What this X11 desktop lets the program do, found out by trying it: the checks behind the screen
// recording and input monitoring permissions. Each opens a short connection of its own and never
// throws; no display means "no".

namespace vorlane::x11 {

// The X server answers and offers shared-memory images (MIT-SHM), which screen capture reads.
bool canCaptureScreen();
// The X server answers and gives this client one pixel of the root window (a 1×1 image): what a
// freshly started process is asked before it says screen access is granted. Plain XCB, without the
// program's connection lock: the single-threaded probe child calls it (ScreenImageAccess.cpp).
bool canReadScreenImage();
// XInput 2 raw key and button events can be selected on the root window: every key and click of
// the desktop reaches the program.
bool canSelectRawInput();
// The RECORD extension takes a recording context for the whole device event stream.
bool canRecordInput();

}  // namespace vorlane::x11
