/*
 * Checks how a camera is chosen from a text value, how a JSON script for the synthetic camera is
 * read, and how a choice turns into a camera. Malformed text yields no choice, while a bad script
 * or a source that can't be opened throws std::invalid_argument.
 */
#include "platform/camera/CameraChoice.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::cameradevice {
namespace {

using Kind = CameraChoice::Kind;

TEST(CameraChoiceTest, TheEnvironmentValueNamesACamera)
{
    struct Case {
        const char* text;
        std::optional<Kind> kind;
        int index;
        const char* path;
    };
    // Only the first colon separates kind from argument, so "file:a:b.png" gives the path
    // "a:b.png". An index must be a whole non-negative number that fits an int, which 99999999999
    // does not. A colon with nothing after it is refused, and case matters.
    const Case cases[] = {
        {"", Kind::webcam, 0, ""},
        {"v4l2", Kind::webcam, 0, ""},
        {"v4l2:3", Kind::webcam, 3, ""},
        {"file:/tmp/page.mp4", Kind::file, 0, "/tmp/page.mp4"},
        {"file:a:b.png", Kind::file, 0, "a:b.png"},
        {"synthetic", Kind::synthetic, 0, ""},
        {"synthetic:/tmp/s.json", Kind::synthetic, 0, "/tmp/s.json"},
        {"v4l2:-1", std::nullopt, 0, ""},
        {"v4l2:2x", std::nullopt, 0, ""},
        {"v4l2:99999999999", std::nullopt, 0, ""},
        {"file:", std::nullopt, 0, ""},
        {"synthetic:", std::nullopt, 0, ""},
        {"webcam", std::nullopt, 0, ""},
        {"V4L2:0", std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto choice = parseCameraChoice(c.text);
        // Stops at a mismatch, so past the continue both sides are known to hold a value. In
        // refused rows the index and path are not read.
        ASSERT_EQ(choice.has_value(), c.kind.has_value());
        if (!choice)
            continue;
        EXPECT_EQ(choice->kind, *c.kind);
        EXPECT_EQ(choice->index, c.index);
        EXPECT_EQ(choice->path, std::filesystem::path(c.path));
    }
}

TEST(CameraChoiceTest, AScriptIsReadWithinItsBoundsOrRefusedWithItsReason)
{
    const auto script = syntheticScriptFromJSON(R"({
        "seed": 7, "subject": "card", "fps": 12, "videoSize": [320, 240], "photoSize": [1280, 960],
        "steps": [{"seconds": 1}, {"seconds": 2, "pose": [[0.2,0.2],[0.8,0.2],[0.8,0.8],[0.2,0.8]], "glide": true}],
        "authorization": "denied", "refuseInput": true, "photoError": "Lens cap on", "lenses": ["front"]})");
    EXPECT_EQ(script.seed, 7u);
    EXPECT_EQ(script.subject, SyntheticSubject::card);
    EXPECT_EQ(script.fps, 12);
    EXPECT_EQ(script.photoSize.width, 1280);
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_FALSE(script.steps[0].pose);
    EXPECT_TRUE(script.steps[1].glide);
    // Corner 2 is the third pair of the pose, [0.8, 0.8].
    EXPECT_DOUBLE_EQ(script.steps[1].pose->at(2).x, 0.8);
    EXPECT_EQ(script.authorization, CameraAuthorization::denied);
    EXPECT_TRUE(script.refuseInput);
    EXPECT_EQ(script.photoError, "Lens cap on");
    EXPECT_EQ(script.lenses, std::vector<CameraPosition>{CameraPosition::front});

    // Covers text that is no JSON object, values of the wrong type, sizes and rates out of range,
    // unknown names, a pose with one corner and a negative duration.
    const char* bad[] = {
        "", "[]", "{", R"({"fps": 0})", R"({"fps": "fast"})", R"({"videoSize": [100000, 10]})",
        R"({"photoSize": [20000, 20000]})", R"({"subject": "cat"})", R"({"steps": [{"pose": [[0,0]]}]})",
        R"({"steps": [{"seconds": -1}]})", R"({"lenses": ["side"]})", R"({"refuseInput": 1})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(syntheticScriptFromJSON(text), std::invalid_argument);
    }
}

TEST(CameraChoiceTest, AChoiceThatCannotBePlayedSaysWhy)
{
    EXPECT_THROW(makeCamera({Kind::file, 0, "/nonexistent/film.mp4"}), std::invalid_argument);
    EXPECT_THROW(makeCamera({Kind::synthetic, 0, "/nonexistent/script.json"}), std::invalid_argument);
    const auto path = std::filesystem::temp_directory_path() / "quillo-camera-choice-script.json";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before makeCamera reads it. It is valid JSON, refused for its frame rate.
    std::ofstream(path) << R"({"fps": 500})";
    EXPECT_THROW(makeCamera({Kind::synthetic, 0, path}), std::invalid_argument);
    std::filesystem::remove(path);
    // An empty path asks for no script file, so the synthetic camera can be made without one.
    EXPECT_TRUE(makeCamera({Kind::synthetic, 0, {}}));
}

}  // namespace
}  // namespace quillo::cameradevice
