// The images the framework loads from a module for a window it made (a button's or a static's
// picture, named in its template): they belong to that window and are destroyed with it, so that
// a dialog opened and closed again and again leaves no pointer or bitmap behind.
#pragma once

#include "platform/pm.h"

// The window keeps the image (a pointer, else a bitmap) until it is destroyed. False when memory
// is short: the image then stays where it is, as it did before the framework kept images.
bool KeepWindowImage(HWND hwnd, LHANDLE image, bool pointer);
// Destroys the images the window keeps; done when the window is destroyed.
void ReleaseWindowImages(HWND hwnd);
