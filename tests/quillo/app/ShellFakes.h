#pragma once

#include "quillo/app/SharedInboxDraining.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/StoredDocument.h"

#include "tests/quillo/navigation/RouterFakes.h"

#include "platform/auth/OwnerAuthentication.h"
#include "platform/concurrency/Executor.h"

#include <deque>
#include <string>
#include <vector>

namespace quillo::app::test {

// The library list: what a reload yields is set by the test; reloads are counted.
class FakeListing final : public kit::LibraryListing {
public:
    concurrency::Task<void> reload() override
    {
        ++reloads;
        m_documents = next;
        co_return;
    }
    const std::vector<storage::StoredDocument>& documents() const override { return m_documents; }
    concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() override { co_return locked; }

    std::vector<storage::StoredDocument> next;
    std::vector<storage::StoredDocument> locked;
    int reloads = 0;

private:
    std::vector<storage::StoredDocument> m_documents;
};

// Each drain takes the next prepared batch (nothing when none is left).
class FakeInbox final : public SharedInboxDraining {
public:
    concurrency::Task<storage::InboxDrain> drain() override
    {
        ++drains;
        storage::InboxDrain drained;
        drained.failures = failures;
        if (batches.empty())
            co_return drained;
        drained.imported = batches.front();
        batches.pop_front();
        co_return drained;
    }
    void donateShareSuggestion() override { ++donations; }

    std::deque<std::vector<storage::StoredDocument>> batches;
    std::vector<storage::InboxDrain::Failure> failures;  // reported by every drain
    int drains = 0;
    int donations = 0;
};

// The owner answers as told; the questions are counted.
class FakeOwner final : public auth::OwnerAuthentication {
public:
    bool canAuthenticate() override { return true; }
    concurrency::Task<auth::AuthenticationResult> authenticate(std::string reason) override
    {
        reasons.push_back(reason);
        co_return answer;
    }

    auth::AuthenticationResult answer = auth::AuthenticationResult::success;
    std::vector<std::string> reasons;
};

using navigation::test::document;
using navigation::test::runMain;
using navigation::test::UsageLog;

}  // namespace quillo::app::test
