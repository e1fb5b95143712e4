/*
 * Hands callers the same static requester, built on the first call to system() and never replaced.
 */
#include "platform/review/ReviewRequester.h"

namespace quillo::review {

namespace {

class NoReviewRequester final : public ReviewRequester {
public:
    void requestReview() override { }
};

}  // namespace

ReviewRequester& ReviewRequester::system()
{
    static NoReviewRequester requester;
    return requester;
}

}  // namespace quillo::review
