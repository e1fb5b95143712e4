#pragma once

#include "quillo/pdf/objects/PDFResaver.h"

namespace quillo::pdf {

// The app's re-saver, on the platform PDF library: what form filling, field
// writing and form removal hand to the object layer so that files with
// cross-reference streams and encrypted files can be updated too.
class PlatformResaver final : public PDFResaver {
public:
    // Stateless; one for the process.
    static PlatformResaver& shared();

    bool resave(const ResaveRequest& request) override;
};

}  // namespace quillo::pdf
