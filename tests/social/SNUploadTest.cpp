/*
 * Tests the client's three-step photo upload (ask for an upload server, POST the encoded image to
 * it, then save the result), checking each step's calls against the fake API, the single error
 * that ends an upload failing at any step, and a cancel made during the POST. Each table case
 * restarts the process and signs in again, then counts calls and uploads only from that point,
 * because the fake server's record spans the whole test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "social/SNApi.h"
#include "social/SNPhotoArray.h"
#include "social/SNUploadImage.h"
#include "tests/social/SNApiTestSupport.h"

namespace {

using Failure = FakeSNApiServer::Failure;

// A 40 x 30 bitmap filled with one colour; the width of 40 is what the decoded upload is checked
// against.
std::shared_ptr<UIImage> photo()
{
    // A bytes-per-row of 0 leaves the row stride to the context.
    auto c = CGBitmapContextCreate(nullptr, 40, 30, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextSetRGBFillColor(c, 0.2, 0.6, 0.3, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 40, 30));
    return UIImage::imageWithCGImage(CGBitmapContextCreateImage(c));
}

class SNUploadTest : public SNApiTest {};

TEST_F(SNUploadTest, APhotoGoesToItsWallOrAlbumInThreeSteps)
{
    // A group of 0 means no community: those cases expect group_id to be absent from the save
    // call.
    struct Case {
        const char* name;
        bool wall;
        int64_t first;   // the user id of a wall upload, the album id of an album upload
        int64_t group;
        bool png;
        std::string serverMethod;
        std::vector<std::pair<std::string, std::string>> serverPairs;
        std::string saveMethod;
        std::vector<std::pair<std::string, std::string>> saveExtras;
        std::vector<std::string> saveAbsent;
    };
    const std::vector<Case> cases = {
        {"user's wall, JPEG", true, 7, 0, false, "photos.getWallUploadServer", {}, "photos.saveWallPhoto", {{"user_id", "7"}}, {"group_id"}},
        {"community's wall, PNG", true, 0, 5, true, "photos.getWallUploadServer", {{"group_id", "5"}}, "photos.saveWallPhoto",
         {{"group_id", "5"}}, {"user_id"}},
        {"album, JPEG", false, 3, 0, false, "photos.getUploadServer", {{"album_id", "3"}}, "photos.save", {{"album_id", "3"}}, {"group_id"}},
        {"community's album, PNG", false, 3, 9, true, "photos.getUploadServer", {{"album_id", "3"}, {"group_id", "9"}}, "photos.save",
         {{"album_id", "3"}, {"group_id", "9"}}, {}},
    };
    for (const Case& c : cases) {
        restartProcess();
        signIn(api->account().secret);
        // Taken before this case's request, so only its own calls and uploads are compared.
        const size_t callsBefore = api->calls().size();
        const size_t uploadsBefore = api->uploads().size();
        auto parameters = c.png ? SNImageParameters::pngImage() : SNImageParameters::jpegImageWithQuality(0.9f);
        std::shared_ptr<SNUploadPhotoBase> request;
        if (c.wall) request = SNApi::uploadWallPhotoRequest(photo(), parameters, c.first, c.group);
        else request = SNApi::uploadAlbumPhotoRequest(photo(), parameters, c.first, c.group);
        std::vector<SNProgressType> progress;
        request->setProgressBlock([&](SNProgressType type, int64_t, int64_t) { progress.push_back(type); });
        auto outcome = execute(request);

        ASSERT_EQ(outcome->responses.size(), 1u) << "case " << c.name;
        EXPECT_TRUE(outcome->errors.empty()) << "case " << c.name;
        EXPECT_TRUE(outcome->onMainThread[0]) << "case " << c.name;
        EXPECT_EQ(outcome->responses[0]->request(), request) << "case " << c.name;
        auto photos = outcome->responses[0]->parsedModelAs<SNPhotoArray>();
        ASSERT_NE(photos, nullptr) << "case " << c.name;
        EXPECT_TRUE(photos->at(0)->attachmentString().starts_with("photo")) << "case " << c.name;
        EXPECT_EQ(request->image(), nullptr) << "case " << c.name;   // let go once encoded
        EXPECT_FALSE(progress.empty()) << "case " << c.name;

        auto calls = api->calls();
        // Drops the calls of earlier cases and of signing in.
        calls.erase(calls.begin(), calls.begin() + long(callsBefore));
        ASSERT_EQ(calls.size(), 3u) << "case " << c.name;
        EXPECT_EQ(calls[0].method, c.serverMethod) << "case " << c.name;
        // Keeps all but the last five pairs of the server call; those five are left out of
        // serverPairs, and what remains comes from the case's ids, e.g. album_id 3 then group_id 9
        // for the community's album.
        std::vector<std::pair<std::string, std::string>> callerPairs(calls[0].pairs.begin(), calls[0].pairs.end() - 5);
        EXPECT_EQ(callerPairs, c.serverPairs) << "case " << c.name;
        EXPECT_EQ(calls[1].method, "upload") << "case " << c.name;
        EXPECT_EQ(calls[2].method, c.saveMethod) << "case " << c.name;
        EXPECT_TRUE(calls[2].accepted) << "case " << c.name;
        // Every member of the upload server's answer is passed on, then the ids.
        for (const char* member : {"server", "photo", "hash"}) EXPECT_TRUE(calls[2].has(member)) << "case " << c.name << " " << member;
        for (const auto& [key, value] : c.saveExtras) EXPECT_EQ(calls[2].value(key), value) << "case " << c.name << " " << key;
        for (const auto& key : c.saveAbsent) EXPECT_FALSE(calls[2].has(key)) << "case " << c.name << " " << key;

        const auto uploads = api->uploads();
        ASSERT_EQ(uploads.size(), uploadsBefore + 1) << "case " << c.name;
        const auto& upload = uploads.back();
        EXPECT_EQ(upload.partName, "file1") << "case " << c.name;
        // The part is always named file1; only the extension and content type follow the chosen
        // format.
        EXPECT_EQ(upload.fileName, c.png ? "file1.png" : "file1.jpg") << "case " << c.name;
        EXPECT_EQ(upload.contentType, c.png ? "image/png" : "image/jpeg") << "case " << c.name;
        // Decoding the received bytes shows the body is a real image of the photo, not just some
        // payload.
        auto decoded = UIImage::imageWithData(std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.end()));
        ASSERT_NE(decoded, nullptr) << "case " << c.name;
        EXPECT_EQ(decoded->size().width, 40) << "case " << c.name;
    }
}

TEST_F(SNUploadTest, AFailureAtAnyStepEndsTheUploadOnceWithThatStepsError)
{
    // code is the error the outcome reports, recordCode the API or HTTP code kept in its record,
    // and posts the number of POSTs that reached the server.
    struct Case {
        const char* name;
        std::string method;
        Failure failure;
        int times;
        int64_t code;
        int64_t recordCode;
        size_t posts;
    };
    // The POST case fails 500 three times, matching the three attempts of a photo POST checked
    // below, so it sees three posts and ends with -1011 and record 500; a failing server step
    // gives no POST at all, and a failing save step comes after one.
    const std::vector<Case> cases = {
        {"server step", "photos.getWallUploadServer", Failure{Failure::ApiError, 100, "No server"}, 1, -101, 100, 0},
        {"the POST, three times", "upload", Failure{Failure::Status, 500}, 3, -1011, 500, 3},
        {"save step", "photos.saveWallPhoto", Failure{Failure::ApiError, 121, "Invalid hash"}, 1, -101, 121, 1},
    };
    for (const Case& c : cases) {
        restartProcess();
        // No failure armed for an earlier case may carry into this one.
        api->clearFailures();
        signIn(api->account().secret);
        const size_t postsBefore = api->calls("upload").size();
        api->failNext(c.method, c.failure, c.times);
        auto request = SNApi::uploadWallPhotoRequest(photo(), SNImageParameters::jpegImageWithQuality(0.8f), 42, 0);
        auto outcome = execute(request);
        // The client's retry delays pass before the checks, so a retry or a second ending would
        // show in the counts.
        passTime();
        ASSERT_EQ(outcome->errors.size(), 1u) << "case " << c.name;
        EXPECT_TRUE(outcome->responses.empty()) << "case " << c.name;
        EXPECT_EQ(outcome->error().code, c.code) << "case " << c.name;
        EXPECT_EQ(outcome->record()->errorCode, c.recordCode) << "case " << c.name;
        EXPECT_EQ(api->calls("upload").size() - postsBefore, c.posts) << "case " << c.name;
    }

    // An image type that encodes nothing: the upload ends before the POST, as not prepared.
    auto parameters = SNImageParameters::pngImage();
    parameters->setImageType(7);
    const size_t postsBefore = api->calls("upload").size();
    auto outcome = execute(SNApi::uploadWallPhotoRequest(photo(), parameters, 42, 0));
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->error().code, SN_REQUEST_NOT_PREPARED);
    EXPECT_EQ(api->calls("upload").size(), postsBefore);

    // A photo POST without a timeout of its own waits the platform's 60 s.
    auto post = SNRequest::photoRequestWithPostUrl(server->origin() + "/upload", {});
    // Three attempts, which is why the failing POST case above counts three posts.
    EXPECT_EQ(post->attempts(), 3);
    EXPECT_EQ(post->getPreparedRequest()->timeoutInterval(), 60);
}

TEST_F(SNUploadTest, CancellingDuringThePostStopsItAndEndsOnce)
{
    // The gate opens when the case ends, so the server thread is released even if an assertion
    // returns early.
    HeldGate gate;
    api->failNext("upload", Failure{Failure::Slow, 0, "", gate.waiter()});
    auto request = SNApi::uploadWallPhotoRequest(photo(), SNImageParameters::pngImage(), 42, 0);
    // With false the outcome is completed later by finish(), so the test can act while the POST is
    // still in flight.
    auto outcome = execute(request, false);
    // Waits until the server holds the POST, so the cancel lands during it.
    ASSERT_TRUE(runUntil("the upload call", [&] { return api->calls("upload").size() == 1; }));
    // Cancelled before the gate opens, so the server's reply arrives only after the cancel.
    request->cancel();
    gate.open();
    finish(outcome);
    passTime();
    // One ending only, even though the held reply still came back.
    ASSERT_EQ(outcome->count(), 1u);
    EXPECT_EQ(outcome->error().code, SN_CANCELED);
    EXPECT_EQ(api->calls("upload").size(), 1u);
    // A cancelled POST must not lead on to the save step.
    EXPECT_TRUE(api->calls("photos.saveWallPhoto").empty());
}

}  // namespace
