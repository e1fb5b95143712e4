#pragma once

#include <memory>
#include <optional>

namespace quillo::imaging {
struct Image;
}

namespace quillo::vision {

// How far one picture is shifted against another, in pixels of the pictures.
// The signs are those of a registration measured with a bottom-left origin:
// for a target whose content continues the reference further down, `ty` is
// the positive distance by which the target sits lower; for one that
// continues it further right, `tx` is negative (the target sits −tx further
// right).
struct ImageTranslation {
    double tx = 0;
    double ty = 0;
};

// One picture of a series, reduced and turned grey once, for every
// registration it takes part in (as the target of one join and the reference
// of the next).
class RegistrationImage {
public:
    explicit RegistrationImage(const imaging::Image& image);
    ~RegistrationImage();
    RegistrationImage(RegistrationImage&&) noexcept;
    RegistrationImage& operator=(RegistrationImage&&) noexcept;

    struct Impl;
    const Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// The translation of `target` against `reference`, by phase correlation;
// nothing when the pictures share too little to measure a shift (flat
// pictures, unrelated content, an empty picture). Shifts up to nearly a
// whole picture are told apart from their wrapped counterparts by comparing
// the overlaps each would give.
std::optional<ImageTranslation> translationalRegistration(const RegistrationImage& reference,
                                                          const RegistrationImage& target);

}  // namespace quillo::vision
