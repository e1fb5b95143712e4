#pragma once

#include <atomic>

namespace quillo::review {

// Asks the system to show its prompt for rating the app; whether a prompt
// appears is the system's choice. This desktop has no app store to rate the
// app in, so the system's requester does nothing.
class ReviewRequester {
public:
    virtual ~ReviewRequester() = default;
    virtual void requestReview() = 0;

    static ReviewRequester& system();
};

// Counts the requests it receives, for tests and tools.
class RecordingReviewRequester final : public ReviewRequester {
public:
    void requestReview() override { ++m_requests; }
    int requests() const { return m_requests.load(); }

private:
    std::atomic<int> m_requests{0};
};

}  // namespace quillo::review
