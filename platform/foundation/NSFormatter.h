#pragma once
// NSFormatter: the abstract base of the objects that turn a value into text for display (number
// formatters, the chart's date formatters). A formatter is handed the value as a number object; what it
// cannot format it answers with no text. Formatters are shared by reference (std::shared_ptr) and
// archivable: a subclass writes its settings after its base class's keys.
//
// The attributed form lets a formatter style its own text; a formatter that does not answer it (the
// base) gives null, and callers then set the plain text in their own style.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSCoding.h"

class NSAttributedString;
class NSNumber;
struct NSTextAttributes;

class NSFormatter : public NSCoding {
public:
    ~NSFormatter() override = default;

    // The text of the value; empty when the formatter cannot format it (the base formats nothing; a null
    // value is never formatted).
    virtual std::optional<std::string> stringForObjectValue(const std::shared_ptr<NSNumber>& value) const = 0;
    // The styled text of the value, built on `defaultAttributes`; null when the formatter does not
    // answer this form (the base) or cannot format the value.
    virtual std::shared_ptr<NSAttributedString> attributedStringForObjectValue(const std::shared_ptr<NSNumber>& value,
                                                                               const NSTextAttributes& defaultAttributes) const
    {
        return nullptr;
    }

    std::string classForCoder() const override { return "NSFormatter"; }
    // The base writes no key of its own.
    void encodeWithCoder(NSCoder& coder) const override {}

protected:
    NSFormatter() = default;
};
