#include "crashreporting/BBXExceptionHandler.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/NSString.h"

namespace {

char* copyOf(const std::optional<std::string>& text) { return text ? strdup(text->c_str()) : nullptr; }

}  // namespace

void BBXExceptionRecordRelease(BBXExceptionRecordState* record)
{
    for (uint64_t i = 0; record->frames && i < record->frameCount; ++i) {
        free(const_cast<char*>(record->frames[i].symbol));
        free(const_cast<char*>(record->frames[i].file));
    }
    free(record->frames);
    free(const_cast<char*>(record->name));
    free(const_cast<char*>(record->reason));
    record->frames = nullptr;
    record->frameCount = 0;
    record->name = nullptr;
    record->reason = nullptr;
}

void BBXExceptionRecordStore(BBXExceptionRecordState* record, const std::string& name, const std::string& escapedReason,
                             const std::vector<BBXExceptionFrame>& frames)
{
    BBXExceptionRecordRelease(record);
    BBXFrameRecord* stored = nullptr;
    if (!frames.empty()) {
        stored = static_cast<BBXFrameRecord*>(calloc(frames.size(), sizeof(BBXFrameRecord)));
        for (size_t i = 0; i < frames.size(); ++i) {
            stored[i].address = frames[i].address;
            stored[i].symbol = copyOf(frames[i].symbol);
            stored[i].file = copyOf(frames[i].fileName);
            stored[i].line = frames[i].lineNumber;
        }
    }
    record->reason = strdup(escapedReason.c_str());
    record->frames = stored;
    record->frameCount = frames.size();
    record->name = strdup(name.c_str());
}

void BBXExceptionRecord(const std::string& name, const std::string& reason, const std::vector<BBXExceptionFrame>& frames)
{
    const std::string escaped = NSString::percentEncode(reason);
    BBXContextStateUpdate([&](BBXContextState& state) { BBXExceptionRecordStore(&state.exception, name, escaped, frames); });
}

void BBXExceptionHandlerInit(BBXExceptionRecordState* record) { BBXExceptionRecordRelease(record); }

void BBXExceptionHandlerUninstall(BBXExceptionRecordState*) {}
