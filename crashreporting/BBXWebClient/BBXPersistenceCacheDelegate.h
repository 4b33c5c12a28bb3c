#pragma once
// BBXPersistenceCacheDelegate: an object a REST client can be given to cache replies. The client keeps
// the reference and never calls it; the protocol has no operations yet.

class BBXPersistenceCacheDelegate {
public:
    virtual ~BBXPersistenceCacheDelegate() = default;
};
