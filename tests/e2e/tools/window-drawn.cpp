// Whether the X server of DISPLAY shows a window of the program with a drawn frame, for the desktop
// end-to-end test:
//
//   window_drawn TITLE
//
// Ends with 0 when a viewable top-level window whose title starts with TITLE holds more than one colour
// (an SDL window that has not yet presented a frame is one colour), 1 otherwise, saying what it found;
// 2 without a display.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// The number of colours in the window's picture, up to `enough`.
size_t colours(Display* display, Window window, const XWindowAttributes& attributes, size_t enough)
{
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    std::set<unsigned long> seen;
    for (int y = 0; y < attributes.height && seen.size() < enough; y += 4) {
        for (int x = 0; x < attributes.width && seen.size() < enough; x += 4) seen.insert(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return seen.size();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_drawn TITLE\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_drawn: no display\n");
        return 2;
    }
    const std::string wanted = argv[1];
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int status = 1;
    std::string found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && status != 0; ++i) {
            char* name = nullptr;
            if (!XFetchName(display, children[i], &name) || name == nullptr) continue;
            const std::string title = name;
            XFree(name);
            XWindowAttributes attributes;
            if (title.compare(0, wanted.size(), wanted) != 0 || !XGetWindowAttributes(display, children[i], &attributes)) continue;
            const bool viewable = attributes.map_state == IsViewable;
            const size_t seen = viewable ? colours(display, children[i], attributes, 2) : 0;
            found += " \"" + title + "\" (" + (viewable ? std::to_string(seen) + " colours" : "not viewable") + ")";
            if (seen > 1) status = 0;
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    if (status != 0) std::printf("no drawn window \"%s\":%s\n", wanted.c_str(), found.empty() ? " none" : found.c_str());
    return status;
}
