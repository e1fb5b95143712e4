/*
 * Turns a short text into a choice of camera, and that choice into a device. parseCameraChoice
 * only splits and checks the text, without looking at the file system, and answers a bad one with
 * nullopt. makeCamera then builds a webcam, a player for a file, or a synthetic camera from the
 * built-in scene or a JSON script. Script values pass through small readers that check type and
 * range first, and what they reject ends in refuse, as std::invalid_argument.
 */
#include "platform/camera/CameraChoice.h"

#include "platform/camera/FrameSourceCamera.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillo::cameradevice {

namespace {

using Json = nlohmann::json;

constexpr int kMaximumVideoSide = 4096;
constexpr int kMaximumPhotoSide = 12'000;
constexpr std::size_t kMaximumSteps = 10'000;
constexpr std::uintmax_t kMaximumScriptBytes = 1u << 20;

[[noreturn]] void refuse(const std::string& why) { throw std::invalid_argument("synthetic camera script: " + why); }

// A missing key gives the fallback without a range check, but a key set to null is present and is
// refused as no number. Both bounds are allowed.
double number(const Json& object, const char* key, double fallback, double low, double high)
{
    if (!object.contains(key))
        return fallback;
    const Json& value = object.at(key);
    if (!value.is_number())
        refuse(std::string(key) + " is not a number");
    const double v = value.get<double>();
    if (!(v >= low && v <= high))
        refuse(std::string(key) + " is out of range");
    return v;
}

bool flag(const Json& object, const char* key, bool fallback)
{
    if (!object.contains(key))
        return fallback;
    if (!object.at(key).is_boolean())
        refuse(std::string(key) + " is not true or false");
    return object.at(key).get<bool>();
}

// Takes exactly two whole numbers, each from 16 up to maximum; 640.0 is refused because the parser
// reads it as a floating-point number.
PixelSize size(const Json& object, const char* key, PixelSize fallback, int maximum)
{
    if (!object.contains(key))
        return fallback;
    const Json& value = object.at(key);
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer())
        refuse(std::string(key) + " is not [width, height]");
    // Read as 64 bits and narrowed only after the range check, so 4294967936 is refused instead of
    // becoming 640 as an int.
    const auto w = value[0].get<std::int64_t>();
    const auto h = value[1].get<std::int64_t>();
    if (w < 16 || h < 16 || w > maximum || h > maximum)
        refuse(std::string(key) + " is out of range");
    return {static_cast<int>(w), static_cast<int>(h)};
}

ScenePose pose(const Json& value)
{
    if (!value.is_array() || value.size() != 4)
        refuse("a pose is not four corners");
    ScenePose corners;
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& c = value[i];
        if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number())
            refuse("a corner is not [x, y]");
        const double x = c[0].get<double>(), y = c[1].get<double>();
        // The range reaches one picture width or height past each edge, so a page may start out of
        // view: the default scene has a corner at x 1.78.
        if (!(x >= -1 && x <= 2 && y >= -1 && y <= 2))
            refuse("a corner is far outside the picture");
        corners[i] = {x, y};
    }
    return corners;
}

}  // namespace

std::optional<CameraChoice> parseCameraChoice(std::string_view text)
{
    CameraChoice choice;
    if (text.empty())
        return choice;
    const auto colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    // Without a colon, colon + 1 would wrap to 0 and make the rest the whole text. Only the first
    // colon splits, so "file:a:b" names the path a:b.
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (kind == "v4l2") {
        int index = 0;
        if (!rest.empty()) {
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
            // The whole rest must be the number: for "1x" from_chars stops at the x, so end falls
            // short and the text is refused. A minus sign parses, hence the check below 0.
            if (error != std::errc() || end != rest.data() + rest.size() || index < 0 || index > 63)
                return std::nullopt;
        }
        choice.index = index;
        return choice;
    }
    if (kind == "file" && !rest.empty()) {
        choice.kind = CameraChoice::Kind::file;
        choice.path = std::string(rest);
        return choice;
    }
    if (kind == "synthetic") {
        // "synthetic" alone means the built-in scene, which makeCamera recognises by the empty
        // path; "synthetic:" announces a script but names none, so it is refused.
        if (colon != std::string_view::npos && rest.empty())
            return std::nullopt;
        choice.kind = CameraChoice::Kind::synthetic;
        choice.path = std::string(rest);
        return choice;
    }
    return std::nullopt;
}

SyntheticScript syntheticScriptFromJSON(std::string_view text)
{
    // The false turns off the parser's exceptions; broken JSON comes back as a discarded value and
    // is refused here like any other bad script.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        refuse("not a JSON object");
    SyntheticScript script;
    // Whole numbers up to 1e15 are exact in a double (the limit is 2^53, about 9e15), so the seed
    // survives the cast; a fraction is cut off.
    script.seed = static_cast<std::uint64_t>(number(json, "seed", 1, 0, 1e15));
    if (json.contains("subject")) {
        const Json& s = json.at("subject");
        const std::string subject = s.is_string() ? s.get<std::string>() : std::string();
        if (subject == "page")
            script.subject = SyntheticSubject::page;
        else if (subject == "card")
            script.subject = SyntheticSubject::card;
        else if (subject == "code")
            script.subject = SyntheticSubject::code;
        else if (subject == "textLines")
            script.subject = SyntheticSubject::textLines;
        else
            refuse("subject is not page, card, code or textLines");
    }
    script.noise = number(json, "noise", script.noise, 0, 64);
    script.fps = number(json, "fps", script.fps, 1, 120);
    script.videoSize = size(json, "videoSize", script.videoSize, kMaximumVideoSide);
    script.photoSize = size(json, "photoSize", script.photoSize, kMaximumPhotoSide);
    if (json.contains("steps")) {
        const Json& steps = json.at("steps");
        if (!steps.is_array() || steps.size() > kMaximumSteps)
            refuse("steps is not a list of at most 10000 steps");
        for (const Json& step : steps) {
            if (!step.is_object())
                refuse("a step is not an object");
            SyntheticStep s;
            s.seconds = number(step, "seconds", 1, 0, 1e6);
            s.jitter = number(step, "jitter", 0, 0, 0.1);
            s.glide = flag(step, "glide", false);
            if (step.contains("pose") && !step.at("pose").is_null())
                s.pose = pose(step.at("pose"));
            script.steps.push_back(s);
        }
    }
    if (json.contains("authorization")) {
        const Json& a = json.at("authorization");
        const std::string value = a.is_string() ? a.get<std::string>() : std::string();
        if (value == "authorized")
            script.authorization = CameraAuthorization::authorized;
        else if (value == "denied")
            script.authorization = CameraAuthorization::denied;
        else if (value == "restricted")
            script.authorization = CameraAuthorization::restricted;
        else if (value == "notDetermined")
            script.authorization = CameraAuthorization::notDetermined;
        else
            refuse("authorization is not authorized, denied, restricted or notDetermined");
    }
    script.grantOnRequest = flag(json, "grantOnRequest", script.grantOnRequest);
    script.refuseInput = flag(json, "refuseInput", script.refuseInput);
    script.refuseLock = flag(json, "refuseLock", script.refuseLock);
    script.startsBeforeRunning = static_cast<int>(number(json, "startsBeforeRunning", script.startsBeforeRunning, 0, 100));
    if (json.contains("photoError")) {
        if (!json.at("photoError").is_string())
            refuse("photoError is not a text");
        script.photoError = json.at("photoError").get<std::string>();
    }
    if (json.contains("lenses")) {
        const Json& lenses = json.at("lenses");
        if (!lenses.is_array() || lenses.size() > 2)
            refuse("lenses is not a list of back and front");
        // The list replaces the default lenses instead of adding to them, so [] leaves the script
        // without any; order and repeats are kept.
        script.lenses.clear();
        for (const Json& lens : lenses) {
            const std::string name = lens.is_string() ? lens.get<std::string>() : std::string();
            if (name == "back")
                script.lenses.push_back(CameraPosition::back);
            else if (name == "front")
                script.lenses.push_back(CameraPosition::front);
            else
                refuse("a lens is not back or front");
        }
    }
    script.tripleLens = flag(json, "tripleLens", script.tripleLens);
    script.ultraWideAutoFocus = flag(json, "ultraWideAutoFocus", script.ultraWideAutoFocus);
    script.maxZoom = number(json, "maxZoom", script.maxZoom, 1, 100);
    return script;
}

SyntheticScript defaultSyntheticScript()
{
    SyntheticScript script;
    const ScenePose outside{{{1.15, 0.2}, {1.75, 0.22}, {1.78, 0.8}, {1.12, 0.78}}};
    const ScenePose held{{{0.2, 0.18}, {0.8, 0.2}, {0.84, 0.8}, {0.16, 0.78}}};
    // The zero-length step places the page just right of the picture (smallest x 1.12), which
    // gives the glide its starting point; the 1.5 seconds then lead to held, and the last step
    // keeps that pose with a jitter of 0.0005.
    script.steps = {SyntheticStep{1, std::nullopt, 0, false}, SyntheticStep{0, outside, 0, false},
                    SyntheticStep{1.5, held, 0, true}, SyntheticStep{1, held, 0.0005, false}};
    return script;
}

std::unique_ptr<CameraDevice> makeCamera(const CameraChoice& choice, concurrency::Clock& clock)
{
    switch (choice.kind) {
    // A webcam that is not there still gives a device here; the failure shows when open is called.
    case CameraChoice::Kind::webcam: return FrameSourceCamera::webcam(choice.index);
    case CameraChoice::Kind::file: {
        // playing gives null when the path holds neither a picture nor a video it can open. It
        // keeps the clock's address, so the clock must outlive the camera.
        auto camera = FrameSourceCamera::playing({choice.path}, 30, clock);
        if (!camera)
            throw std::invalid_argument("cannot play " + choice.path.string());
        return camera;
    }
    case CameraChoice::Kind::synthetic: {
        if (choice.path.empty())
            return std::make_unique<SyntheticCamera>(defaultSyntheticScript(), clock);
        std::ifstream in(choice.path, std::ios::binary);
        if (!in)
            throw std::invalid_argument("cannot read " + choice.path.string());
        // One byte more than the limit is asked for, so a file of 1,048,577 bytes or more fills
        // the buffer and is told from one of exactly 1,048,576. gcount then trims the text to what
        // was read.
        std::string text(kMaximumScriptBytes + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaximumScriptBytes)
            refuse("larger than 1 MB");
        return std::make_unique<SyntheticCamera>(syntheticScriptFromJSON(text), clock);
    }
    }
    // Each case above returns or throws, so this runs only for a kind outside the enum's values.
    return FrameSourceCamera::webcam(0);
}

}  // namespace quillo::cameradevice
