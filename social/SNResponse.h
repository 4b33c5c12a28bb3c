#pragma once
// SNResponse: what a successful API call hands its caller: the reply's "response" member (the whole
// reply when it has none) and, when the request asked for one, the model built from the whole reply.
// A value made on a processing thread and then only read.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "social/SNApiObject.h"
#include "social/SNObject.h"

class SNRequest;

class SNResponse : public SNObject {
public:
    SNResponse() = default;

    // The request (not retained); null once it is gone.
    std::shared_ptr<SNRequest> request() const { return request_.lock(); }
    void setRequest(const std::shared_ptr<SNRequest>& request) { request_ = request; }
    const std::optional<Value>& json() const { return json_; }
    void setJson(std::optional<Value> json) { json_ = std::move(json); }
    const std::shared_ptr<SNApiObject>& parsedModel() const { return parsedModel_; }
    void setParsedModel(std::shared_ptr<SNApiObject> model) { parsedModel_ = std::move(model); }
    // The model as T; null when there is none or it is another class.
    template <class T>
    std::shared_ptr<T> parsedModelAs() const
    {
        return std::dynamic_pointer_cast<T>(parsedModel_);
    }

    // "<SNResponse: %p; API response: %@>".
    std::string description() const;

private:
    std::weak_ptr<SNRequest> request_;
    std::optional<Value> json_;
    std::shared_ptr<SNApiObject> parsedModel_;
};
