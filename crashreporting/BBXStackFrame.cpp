/*
 * Creates stack frames through make_shared and formats one frame as text, choosing the layout by
 * whether a file name is set.
 */
#include "crashreporting/BBXStackFrame.h"

#include "platform/foundation/NSString.h"

std::shared_ptr<BBXStackFrame> BBXStackFrame::stackFrame() { return std::make_shared<BBXStackFrame>(); }

std::shared_ptr<BBXStackFrame> BBXStackFrame::stackFrameWithAddress(uint64_t address)
{
    auto frame = stackFrame();
    frame->setAddress(address);
    return frame;
}

std::string BBXStackFrame::description() const
{
    const std::string symbol = symbol_.value_or("(null)");
    if (fileName_) return NSString::format("{[0x%llx] %@ - %@:%lu}", address_, symbol, *fileName_, lineNumber_);
    // Without a file name, the line number is printed as an offset after the address, e.g.
    // "{[0x1000 + 16] main}".
    return NSString::format("{[0x%llx + %lu] %@}", address_, lineNumber_, symbol);
}
