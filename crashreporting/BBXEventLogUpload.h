#pragma once
// The upload of one fragment of the event log through the settings client: a multipart POST to the
// analytics URL with one file part per log file, named by the file's name, of type
// "application/vnd.blackbox.ios.events", with the API key header.
//
// Errors (BBXClientErrorDomain): kBBXEventLogUploadErrorNoURL without URL, ...UnreadableFile when a file
// cannot be read (nothing is sent), ...Rejected for a 4xx answer, ...Unsuccessful for another answer
// that is not 2xx; a transport error as it is. An empty list completes at once with no error.
// Any thread; the completion runs on a queue of the web client.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"

class BBXSettingsClient;

inline constexpr int64_t kBBXEventLogUploadErrorNoURL = -3;
inline constexpr int64_t kBBXEventLogUploadErrorUnreadableFile = -4;
inline constexpr int64_t kBBXEventLogUploadErrorRejected = -5;
inline constexpr int64_t kBBXEventLogUploadErrorUnsuccessful = -6;

inline constexpr const char* kBBXEventLogFileMIMEType = "application/vnd.blackbox.ios.events";

void BBXSubmitEventLogFilesAtPaths(BBXSettingsClient& client, const std::vector<std::filesystem::path>& paths,
                                   const std::optional<NSURL>& url, std::function<void(std::optional<NSError> error)> completion);
