#pragma once
// The fonts the stand-in draws text with: only the font files shipped in the bundle's fonts/ folder
// (and files registered later), through a private fontconfig configuration, so that text measures
// the same on every machine. They follow the bundle folder: a bundle without a fonts/ folder falls
// back to the machine's fonts. Internal to platform/graphics; main thread only, like all drawing.

#include <pango/pango.h>

#include <filesystem>
#include <string>
#include <vector>

namespace FontSystem {

// A face the system knows, with every name it answers to.
struct Face {
    std::string family;
    std::string postScriptName;
    std::string fullName;
    std::string fileStem;
    int weight = 400;     // CSS-like: 400 regular, 700 bold
    bool italic = false;
};

// The context all layouts are made in (hinting off, grayscale anti-aliasing, 72 units per inch).
PangoContext* context();
// Adds a font file (TTF/OTF) to the private configuration; false when fontconfig cannot read it.
bool registerFile(const std::filesystem::path& file);
const std::vector<Face>& faces();
// The face a font name names: a PostScript name, full name, family name or file stem of a known
// face (case and blanks ignored), or one of the platform's classic names the system uses
// ("Helvetica", "HelveticaNeue" and their "-Bold"), which map to the shipped sans-serif font.
const Face* faceNamed(const std::string& name);
// The shipped sans-serif faces that stand in for the platform's system font.
const Face& systemFace(bool bold);

}  // namespace FontSystem
