#pragma once
// The identity facts of the crash context: what fills the host, process and executable parts of
// BBXContext (BBXContext.h), each function its own fields. Ordinary code. BBXContextInitialize runs the
// cheap ones on its caller's thread (reads of the system values, the bundle and the data folder) and
// leaves the two that read the kernel's process files and the executable's file to the context queue.
//
// Where the facts come from here:
//   - machine, model, OS build, processor count: the system values "hw.machine", "hw.model",
//     "kern.osversion", "hw.ncpu"; the OS version from the device; platform "iOS", code 1.
//   - jailbroken: one of the configured marker paths exists (the information property list's
//     "BlackboxJailbreakMarkerPaths", at most two; none by default), or the information property list has
//     "SignerIdentity", or no debugger is attached and LD_PRELOAD is set (the loader's insert variable).
//   - the font token: the bundle's font file "Blackbox" (fonts/Blackbox.ttf or .otf), its 'CRSH' table.
//   - process names, parent and the traced flag: the process facts of the kernel stand-in.
//   - the executable: the loader's main program (its build id as UUID); the slices from its file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "crashreporting/BBXCrashHandler/BBXContext.h"

void BBXHostInfoInit(BBXContext* context);
// The process's and its parent's identifiers and the loader's insert variable.
void BBXProcessInfoInit(BBXContext* context);
// The names of the process and its parent and the traced flag (after BBXProcessInfoInit).
void BBXProcessNamesInit(BBXContext* context);
// The executable's bundle facts, its encryption and version-minimum facts.
void BBXExecutableInfoInit(BBXContext* context);
// The executable's path, load address, text size, UUID, architecture and slices.
void BBXExecutableImageInit(BBXContext* context);

// Whether a debugger traces this process; a failing lookup logs and counts as not traced.
bool BBXProcessIsBeingDebugged();

// The font token of a font file's bytes: its 'CRSH' table must start with the big-endian word 1, then a
// big-endian length L with the L bytes after the 8-byte head inside the table; those bytes are the token.
// Empty without such a table, or when the file or the table is cut.
std::optional<std::string> BBXFontTokenFromFontData(std::string_view font);

// The bundle's "Blackbox" font file read for its token; empty without the file or the token.
std::optional<std::string> BBXBundleFontToken();

// The jailbreak test of the host facts: the first test that holds, in the order above. `debuggerAttached`
// is asked only when LD_PRELOAD is set (a read of the kernel's process files).
bool BBXHostIsJailbroken(const std::function<bool()>& debuggerAttached);
