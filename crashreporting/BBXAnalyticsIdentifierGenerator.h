#pragma once
// BBXAnalyticsIdentifierGenerator: new identifiers of session fragments and events: random UUIDs as 36
// characters, upper-case hexadecimal in groups of 8-4-4-4-12 joined by "-". Any thread.

#include <string>

class BBXAnalyticsIdentifierGenerator {
public:
    virtual ~BBXAnalyticsIdentifierGenerator() = default;

    virtual std::string generateSessionFragmentIdentifier() const;
    virtual std::string generateEventIdentifier() const;
};
