/*
 * Gives photo upload requests their shared parts. The server and save steps raise unless a
 * subclass overrides them, executionOperation wraps this request in an SNUploadImageOperation, and
 * membersOf copies the upload server's reply for the save step.
 */
#include "social/SNUploadPhotoBase.h"

#include "platform/foundation/NSException.h"
#include "social/SNUploadImageOperation.h"

std::shared_ptr<SNRequest> SNUploadPhotoBase::getServerRequest()
{
    // Subclasses must override this; the operation's first step calls it.
    NSException::raise("Abstract function", "getServerRequest should be overriden");
}

std::shared_ptr<SNRequest> SNUploadPhotoBase::getSaveRequest(const std::shared_ptr<SNResponse>&)
{
    NSException::raise("Abstract function", "getSaveRequest should be overriden");
}

std::shared_ptr<NSOperation> SNUploadPhotoBase::executionOperation()
{
    // Needs this request to be shared-owned; the operation holds it strongly until it finishes.
    auto operation = SNUploadImageOperation::operationWithUploadRequest(sharedAs<SNUploadPhotoBase>());
    operation->setResponseQueue(responseQueue());
    setExecutionOperation(operation);
    return operation;
}

OrderedDictionary SNUploadPhotoBase::membersOf(const std::shared_ptr<SNResponse>& response)
{
    OrderedDictionary members;
    if (response && response->json() && response->json()->isDictionary()) {
        // Copies each top-level member under its key; a reply that is not a JSON object gives an
        // empty dictionary.
        for (const auto& [key, value] : *response->json()->asDictionary()) members.setObject(value, key);
    }
    return members;
}
