#pragma once
// The texts the interface kit shows on its own (system bar buttons, the edit button, a table row's delete
// button, the navigation bar's back button), in the user's language as the application's own texts are:
// the bundle folder's "SystemTexts.bundle" holds a table per language, keyed by the English text.

#include <string>
#include <string_view>

// `english` in the first preferred language the table has; `english` itself when no table has it (or the
// bundle folder has no such bundle). Any thread.
std::string UISystemText(std::string_view english);
