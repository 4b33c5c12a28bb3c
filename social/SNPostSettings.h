#pragma once
// SNPostSettings: the choices of a wall post that the share dialog offers: friends only, and exports to
// other networks. Each is empty while not offered, else 0 (off) or 1 (on). Shared between the dialog
// and its settings screen, so a change on the one applies to the other. Main thread.

#include <cstdint>
#include <optional>

#include "social/SNObject.h"

class SNPostSettings : public SNObject {
public:
    std::optional<int64_t> friendsOnly;
    std::optional<int64_t> exportTwitter;
    std::optional<int64_t> exportFacebook;
    std::optional<int64_t> exportLivejournal;
    std::optional<int64_t> exportInstagram;
};
