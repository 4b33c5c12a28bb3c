/*
 * Both identifiers come from a fresh random UUID's string form, so session fragments and events
 * share one format.
 */
#include "crashreporting/BBXAnalyticsIdentifierGenerator.h"

#include "platform/foundation/NSUUID.h"

std::string BBXAnalyticsIdentifierGenerator::generateSessionFragmentIdentifier() const { return NSUUID::UUID().UUIDString(); }

std::string BBXAnalyticsIdentifierGenerator::generateEventIdentifier() const { return NSUUID::UUID().UUIDString(); }
