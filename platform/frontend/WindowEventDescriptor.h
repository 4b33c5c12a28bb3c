#pragma once
// The file descriptor on which a window's events arrive (the X connection), so that the main run loop
// can sleep until input comes; -1 when the video driver offers none. Kept apart because the windowing
// system's headers define names that clash with ours.

struct SDL_Window;

int windowEventDescriptor(SDL_Window* window);
