#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace quillo::navigation {

// The editor asks for a camera to add pages: one visit keeps its own shots
// and hands their images over once, when the user adds them, or none on
// Cancel; either ends the visit.
struct AddPagesRequest {
    using Bytes = std::vector<std::uint8_t>;
    // Plays the shutter's feedback when the user wants feedback; none plays nothing.
    std::function<void()> shotFeedback;
    // Receives the pages' images in capture order, or none.
    std::function<void(std::vector<Bytes>)> onFinish;
};

// One visit of the add-pages camera, as the editor keeps it. Its model is
// what the editor's camera cover binds to: `camera`, `showsUnavailable`,
// `canShoot`, `pageCount`, `pageCountText`, `addTitle`, `canAdd`,
// `isPreparing`, `errorMessage`, and appear(), disappear(), shoot(), add(),
// cancel(), focus(x, y). Main thread only.
class AddPagesVisit {
public:
    virtual ~AddPagesVisit() = default;
    virtual QObject* model() = 0;
    // The cover went: the camera stops, unless another owner has it now.
    virtual void disappear() = 0;
    // The visit's shots go (the cover closed without adding them).
    virtual void dropShots() = 0;
};

// Opens a visit of the add-pages camera for a request; the app supplies it.
using AddPagesOpener = std::function<std::unique_ptr<AddPagesVisit>(AddPagesRequest)>;

}  // namespace quillo::navigation
