#pragma once
// BBXAnalyticsMetadataController: the metadata of the event log: a JSON object describing the device, the
// operating system, the application and the kit's session, from the crash context and the application's
// information dictionary. Texts missing from the context are left out; numbers and booleans are always
// there. "model" and "machine" are the context's model and machine as they are (the crash record writes
// them the other way round; the service reads both). Immutable once made; any thread.

#include <memory>
#include <optional>
#include <string>

#include "crashreporting/BBXContextFacts.h"
#include "platform/foundation/Value.h"

class BBXAnalyticsMetadataController {
public:
    // The metadata of the current crash context; null (logged in debug mode) when the context is not set
    // up or the metadata cannot be written as JSON.
    static std::shared_ptr<BBXAnalyticsMetadataController> controllerWithAppInfoDictionary(Value::Dictionary appInfoDictionary);

    const Value::Dictionary& appInfoDictionary() const { return appInfoDictionary_; }
    const Value::Dictionary& metadata() const { return metadata_; }
    // The metadata as compact JSON text.
    const Value::Data& metadataJSONData() const { return metadataJSONData_; }

    static Value::Dictionary metadataDictionaryFromContext(const BBXContextFacts::Metadata& context, const Value::Dictionary& appInfoDictionary);

private:
    BBXAnalyticsMetadataController(Value::Dictionary appInfoDictionary, Value::Dictionary metadata, Value::Data JSONData);

    Value::Dictionary appInfoDictionary_;
    Value::Dictionary metadata_;
    Value::Data metadataJSONData_;
};
